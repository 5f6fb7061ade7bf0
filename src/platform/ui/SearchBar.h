#pragma once

// A search field in a bar, with an optional Cancel button. It edits through its own
// text field (and so the keyboard stand-in) and tells its delegate of each change,
// of the search key (return) and of Cancel.

#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

namespace platform {

class SearchBar;

// Every call has a neutral default.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar&) { }
    virtual void searchBarTextDidEndEditing(SearchBar&) { }
    virtual void searchBar_textDidChange(SearchBar&, const std::string&) { }
    virtual void searchBarSearchButtonClicked(SearchBar&) { }
    virtual void searchBarCancelButtonClicked(SearchBar&) { }
};

class SearchBar : public View, public TextFieldDelegate {
    QV_DECLARE_CLASS(SearchBar)
public:
    SearchBar();
    explicit SearchBar(const Rect& frame);

    SearchBarDelegate* delegate() const;
    void setDelegate(Object* delegate) { m_delegate = Weak<Object>(delegate); }

    const std::string& text() const { return m_field->text(); }
    void setText(const std::string& text);
    const std::string& placeholder() const { return m_field->placeholder(); }
    void setPlaceholder(const std::string& placeholder) { m_field->setPlaceholder(placeholder); }
    bool showsCancelButton() const { return m_showsCancelButton; }
    void setShowsCancelButton(bool shows);
    TextField& textField() { return *m_field; }
    Button& cancelButton() { return *m_cancelButton; }

    bool becomeFirstResponder() { return m_field->becomeFirstResponder(); }
    bool resignFirstResponder() { return m_field->resignFirstResponder(); }

    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;

    // The text field's delegate calls, turned into the search bar's.
    bool textFieldShouldBeginEditing(TextField&) override;
    void textFieldDidBeginEditing(TextField&) override;
    void textFieldDidEndEditing(TextField&) override;
    bool textFieldShouldReturn(TextField&) override;

private:
    void fieldChanged();
    void cancelPressed();

    Weak<Object> m_delegate;
    Ref<TextField> m_field;
    Ref<Button> m_cancelButton;
    bool m_showsCancelButton = false;
};

} // namespace platform
