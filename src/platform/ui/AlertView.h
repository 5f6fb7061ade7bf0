#pragma once

// A modal alert: a title, a message and a row of buttons in a panel over a dimmed
// key window, popping in and fading out through the view animations. While shown it
// holds itself and is listed in visibleAlerts(), where tests and scripts find it and
// press its buttons as a player would. A press tells the delegate which button, then
// dismisses (animated: the did-dismiss call comes when the fade ends); dismissal from
// code tells only the will/did dismiss calls.

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <string>
#include <vector>

namespace platform {

class AlertView;

// Every call has a neutral default.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertView_clickedButtonAtIndex(AlertView&, int32_t) { }
    virtual void willPresentAlertView(AlertView&) { }
    virtual void didPresentAlertView(AlertView&) { }
    virtual void alertView_willDismissWithButtonIndex(AlertView&, int32_t) { }
    virtual void alertView_didDismissWithButtonIndex(AlertView&, int32_t) { }
};

class AlertView : public View {
    QV_DECLARE_CLASS(AlertView)
public:
    static constexpr double kAlertAnimationDuration = 0.2;

    AlertView();
    // The cancel button (when it has a title) is index 0; the others follow in order.
    AlertView(std::string title, std::string message, Object* delegate, const std::string& cancelButtonTitle,
        const std::vector<std::string>& otherButtonTitles);
    ~AlertView() override;

    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title);
    const std::string& message() const { return m_message; }
    void setMessage(const std::string& message);
    AlertViewDelegate* delegate() const;
    void setDelegate(Object* delegate) { m_delegate = Weak<Object>(delegate); }

    int32_t addButtonWithTitle(const std::string& title);
    int32_t numberOfButtons() const { return int32_t(m_buttonTitles.size()); }
    // Empty for an index out of range.
    std::string buttonTitleAtIndex(int32_t index) const;
    int32_t cancelButtonIndex() const { return m_cancelButtonIndex; }
    void setCancelButtonIndex(int32_t index) { m_cancelButtonIndex = index; }
    int32_t firstOtherButtonIndex() const;

    bool isVisible() const { return m_visible; }
    // Over the key window (or `host` when given); a second show while visible does nothing.
    void show();
    void showInView(View& host);
    // From code: the will/did dismiss calls with the index, no click call.
    void dismissWithClickedButtonIndex_animated(int32_t index, bool animated);

    // As a player's tap: the click call, then the dismissal. False (nothing done) when
    // the alert is not shown or has no such button: scripts are outside input.
    bool pressButtonAtIndex(int32_t index);
    bool pressButtonWithTitle(const std::string& title);

    // The alerts shown now, oldest first.
    static std::vector<Ref<AlertView>> visibleAlerts();
    // The newest alert shown, or none.
    static Ref<AlertView> frontAlert();
    // Tests, the data reset: every alert taken down without delegate calls.
    static void reset();

    // The panel holding the texts and buttons (own coordinates).
    Rect panelFrame() const { return m_panel ? m_panel->frame() : Rect {}; }
    Button* buttonAtIndex(int32_t index) const;

    void layoutSubviews() override;

private:
    void buildPanel();
    void buttonPressed(Control* sender);
    void finishDismissal(int32_t index);

    std::string m_title;
    std::string m_message;
    Weak<Object> m_delegate;
    std::vector<std::string> m_buttonTitles;
    int32_t m_cancelButtonIndex = -1;
    bool m_visible = false;
    bool m_dismissing = false;
    Ref<View> m_panel;
    Ref<Label> m_titleLabel;
    Ref<Label> m_messageLabel;
    std::vector<Ref<Button>> m_buttons;
};

} // namespace platform
