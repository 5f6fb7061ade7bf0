#pragma once

// A one-line editable text. A tap makes it first responder: it starts editing and
// the keyboard stand-in types into it until it resigns (return, code, another field).
// Every change asks the delegate first, then sends editing changed and posts
// "UITextFieldTextDidChangeNotification". Ranges count characters (code points).

#include "platform/ui/Control.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"

#include <string>

namespace platform {

class TextField;

inline constexpr const char* TextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* TextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* TextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

struct TextRange {
    size_t location = 0;
    size_t length = 0;
};

// Every call has a neutral default.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) { }
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) { }
    virtual bool textField_shouldChangeCharactersInRange_replacementString(TextField&, TextRange, const std::string&)
    {
        return true;
    }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle : int32_t { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };

class TextField : public Control, public KeyboardInput {
    QV_DECLARE_CLASS(TextField)
public:
    TextField();
    explicit TextField(const Rect& frame);
    ~TextField() override;

    TextFieldDelegate* delegate() const;
    void setDelegate(Object* delegate) { m_delegate = Weak<Object>(delegate); }

    const std::string& text() const { return m_text; }
    // Text set by code is not asked about; longer than the keyboard's limit, or not UTF-8, it is refused.
    void setText(const std::string& text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(const std::string& placeholder);
    const Ref<Font>& font() const { return m_font; }
    void setFont(Ref<Font> font);
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);
    TextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TextBorderStyle style);
    int32_t borderStyleValue() const { return int32_t(m_borderStyle); }
    void setBorderStyleValue(int32_t style);
    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool secure);
    bool clearsOnBeginEditing() const { return m_clearsOnBeginEditing; }
    void setClearsOnBeginEditing(bool clears) { m_clearsOnBeginEditing = clears; }
    // The most characters the field takes (0: the keyboard's byte limit only).
    size_t maximumLength() const { return m_maximumLength; }
    void setMaximumLength(size_t characters) { m_maximumLength = characters; }

    bool isEditing() const { return m_editing; }
    bool isFirstResponder() const { return m_editing; }
    // False when the delegate refuses.
    bool becomeFirstResponder();
    bool resignFirstResponder();

    // Keyboard input
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void returnPressed() override;

    void endTrackingWithTouch_withEvent(Touch* touch, Event* event) override;
    // A field taken off the screen stops editing.
    void didMoveToWindow() override;
    void drawRect(const Rect& rect) override;

    // What the field shows (dots for secure text).
    std::string displayedText() const;

private:
    void replaceRange(TextRange range, const std::string& replacement);
    size_t characterCount() const;

    Weak<Object> m_delegate;
    std::string m_text;
    std::string m_placeholder;
    Ref<Font> m_font;
    Color m_textColor { 0, 0, 0, 1 };
    TextAlignment m_alignment = TextAlignment::Left;
    TextBorderStyle m_borderStyle = TextBorderStyle::None;
    bool m_secure = false;
    bool m_clearsOnBeginEditing = false;
    size_t m_maximumLength = 0;
    bool m_editing = false;
};

} // namespace platform
