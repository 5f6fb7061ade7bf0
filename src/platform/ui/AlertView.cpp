/*
 * Shows an alert as a dimming view with a panel on it, and turns button presses into delegate
 * calls. A shared list holds each alert from the moment it is shown until its dismissal begins. A
 * press goes through pressButtonAtIndex to the dismissal, and finishDismissal ends it, at once or
 * after the fade. m_visible and m_dismissing guard these steps, so a repeated press or dismissal
 * does nothing. The delegate is held weakly, so each step that calls it takes a strong reference
 * first.
 */
#include "platform/ui/AlertView.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {

namespace {

constexpr float kAlertPanelWidth = 284;
constexpr float kAlertButtonHeight = 43;
constexpr float kAlertMargin = 12;

// The strong references here keep a shown alert alive even when its creator lets go of it. New
// alerts go to the back, which frontAlert relies on.
std::vector<Ref<AlertView>>& shownAlerts()
{
    static SharedSlot<std::vector<Ref<AlertView>>> slot; // emptied by AlertView::reset and the data reset
    return slot.value();
}

} // namespace

QV_DEFINE_CLASS(AlertView, View, builder)
{
    builder.property("title", &AlertView::title, &AlertView::setTitle);
    builder.property("message", &AlertView::message, &AlertView::setMessage);
}

AlertView::AlertView()
    : View(Rect {})
{
    // The dimming is this view's own background, so fading the view fades the panel with it.
    setBackgroundColor(Color { 0, 0, 0, 0.45f });
    setOpaque(false);
}

AlertView::AlertView(std::string title, std::string message, Object* delegate, const std::string& cancelButtonTitle,
    const std::vector<std::string>& otherButtonTitles)
    : AlertView()
{
    m_title = std::move(title);
    m_message = std::move(message);
    m_delegate = Weak<Object>(delegate);
    // Without a cancel title the index stays -1 and the other buttons start at 0.
    if (!cancelButtonTitle.empty())
        m_cancelButtonIndex = addButtonWithTitle(cancelButtonTitle);
    for (const std::string& other : otherButtonTitles)
        addButtonWithTitle(other);
}

AlertView::~AlertView() = default;

AlertViewDelegate* AlertView::delegate() const
{
    // Null when the delegate is gone or does not implement AlertViewDelegate. The pointer does not
    // keep the delegate alive, which is why the calls below lock it themselves.
    return dynamic_cast<AlertViewDelegate*>(m_delegate.lock().get());
}

void AlertView::setTitle(const std::string& title)
{
    m_title = title;
    // The label exists only once buildPanel has run; until then the text waits in m_title, and
    // buildPanel picks it up.
    if (m_titleLabel)
        m_titleLabel->setText(title);
    setNeedsLayout();
}

void AlertView::setMessage(const std::string& message)
{
    m_message = message;
    if (m_messageLabel)
        m_messageLabel->setText(message);
    setNeedsLayout();
}

int32_t AlertView::addButtonWithTitle(const std::string& title)
{
    m_buttonTitles.push_back(title);
    // A panel that already exists is rebuilt whole, because buttons are made only there, from
    // m_buttonTitles.
    if (m_panel)
        buildPanel();
    return int32_t(m_buttonTitles.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(int32_t index) const
{
    if (index < 0 || index >= numberOfButtons())
        return {};
    return m_buttonTitles[size_t(index)];
}

int32_t AlertView::firstOtherButtonIndex() const
{
    // With three buttons and cancel at 0 this gives 1; with no cancel button it gives 0; with only
    // a cancel button, -1.
    for (int32_t i = 0; i < numberOfButtons(); ++i) {
        if (i != m_cancelButtonIndex)
            return i;
    }
    return -1;
}

Button* AlertView::buttonAtIndex(int32_t index) const
{
    // Checked against m_buttons rather than the titles, since the buttons do not exist until the
    // panel is built.
    if (index < 0 || size_t(index) >= m_buttons.size())
        return nullptr;
    return m_buttons[size_t(index)].get();
}

void AlertView::buildPanel()
{
    if (m_panel)
        m_panel->removeFromSuperview();
    m_panel = makeRef<View>();
    m_panel->setBackgroundColor(Color { 0.08f, 0.15f, 0.35f, 0.95f });
    m_panel->setCornerRadius(10);
    m_panel->setOpaque(false);
    m_titleLabel = makeRef<Label>();
    m_titleLabel->setFont(Label::boldSystemFontOfSize(17));
    m_titleLabel->setTextColor({ 1, 1, 1, 1 });
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setText(m_title);
    m_messageLabel = makeRef<Label>();
    m_messageLabel->setFont(Label::systemFontOfSize(15));
    m_messageLabel->setTextColor({ 1, 1, 1, 1 });
    m_messageLabel->setTextAlignment(TextAlignment::Center);
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setLineBreakMode(LineBreakMode::WordWrap);
    m_messageLabel->setText(m_message);
    m_panel->addSubview(*m_titleLabel);
    m_panel->addSubview(*m_messageLabel);
    // Emptied before the loop so that positions in m_buttons and m_buttonTitles stay the same
    // after a rebuild.
    m_buttons.clear();
    for (int32_t i = 0; i < numberOfButtons(); ++i) {
        auto button = Button::buttonWithType(ButtonType::RoundedRect);
        // buttonPressed takes the 1 off again. A sender with tag 0 thus gives -1, which
        // pressButtonAtIndex refuses.
        button->setTag(i + 1);
        button->setTitle_forState(m_buttonTitles[size_t(i)], ControlStateNormal);
        button->addTarget_action_forControlEvents(*this, &AlertView::buttonPressed, ControlEventTouchUpInside);
        m_panel->addSubview(*button);
        m_buttons.push_back(button);
    }
    addSubview(*m_panel);
    setNeedsLayout();
}

void AlertView::layoutSubviews()
{
    if (!m_panel)
        return;
    Rect b = bounds();
    float inner = kAlertPanelWidth - 2 * kAlertMargin;
    float y = kAlertMargin;
    // The inner width is 284 - 2 * 12 = 260. An empty title takes neither height nor the gap of 6
    // below it.
    Size titleSize = m_title.empty() ? Size {} : m_titleLabel->sizeThatFits({ inner, 0 });
    m_titleLabel->setFrame(Rect::make(kAlertMargin, y, inner, titleSize.height));
    y += titleSize.height + (m_title.empty() ? 0 : 6);
    Size messageSize = m_message.empty() ? Size {} : m_messageLabel->sizeThatFits({ inner, 0 });
    // A long message is cut rather than pushing the buttons off the screen.
    float room = std::max(b.size.height - 4 * kAlertMargin - 2 * kAlertButtonHeight - y, 20.0f);
    // In a host 480 high with a title 21 high, y is 39 and the room is 480 - 48 - 86 - 39 = 307.
    // The room never falls below 20.
    m_messageLabel->setFrame(Rect::make(kAlertMargin, y, inner, std::min(messageSize.height, room)));
    y += std::min(messageSize.height, room) + kAlertMargin;
    // Two buttons side by side, more one under another.
    size_t n = m_buttons.size();
    if (n == 2) {
        // Each button is (260 - 12) / 2 = 124 wide; the second starts at 148 and ends at 272, one
        // margin from the panel's edge.
        float w = (inner - kAlertMargin) / 2;
        m_buttons[0]->setFrame(Rect::make(kAlertMargin, y, w, kAlertButtonHeight));
        m_buttons[1]->setFrame(Rect::make(kAlertMargin * 2 + w, y, w, kAlertButtonHeight));
        y += kAlertButtonHeight + kAlertMargin;
    } else {
        for (const Ref<Button>& button : m_buttons) {
            button->setFrame(Rect::make(kAlertMargin, y, inner, kAlertButtonHeight));
            y += kAlertButtonHeight + 6;
        }
        // The loop left a gap of 6 after the last button, so 6 more makes a full margin. With no
        // buttons the whole margin is added.
        y += kAlertMargin - (n ? 6 : 0);
    }
    // The panel is as high as the content came to, and rounding keeps it on whole coordinates: 18
    // from the left in a host 320 wide.
    m_panel->setFrame(Rect::make(
        std::round((b.size.width - kAlertPanelWidth) / 2), std::round((b.size.height - y) / 2), kAlertPanelWidth, y));
}

void AlertView::show()
{
    Application* application = Application::existingApplication();
    Window* window = application ? application->keyWindow() : nullptr;
    if (!window) {
        // No window to show on: the alert is still listed, so code and scripts can answer it.
        log(LogLevel::Info, LogGroup::AlertView, "no key window; the alert \"" + m_title + "\" is not drawn");
    }
    // Passing the alert as its own host marks it as undrawn: showInView then skips the frame, the
    // adding and the animation, but still lists it and calls the delegate.
    if (window)
        showInView(*window);
    else
        showInView(*this);
}

void AlertView::showInView(View& host)
{
    QV_ASSERT_MAIN_THREAD();
    if (m_visible)
        return;
    // Nothing else here holds the alert until it joins the list below, and the delegate call comes
    // before that.
    Ref<AlertView> protect { *this };
    Ref<Object> keep = m_delegate.lock();
    auto* d = dynamic_cast<AlertViewDelegate*>(keep.get());
    // Called before buildPanel, so a title, message or button changed by the delegate is in the
    // panel when it is built.
    if (d)
        d->willPresentAlertView(*this);
    buildPanel();
    if (&host != this) {
        setFrame(host.bounds());
        host.addSubview(*this);
    }
    layoutIfNeeded();
    m_visible = true;
    shownAlerts().push_back(protect);
    // The panel pops in while the screen dims.
    if (m_panel && &host != this) {
        // The start state must not animate itself; the block below then animates from clear and
        // 1.15 times the size to the normal look.
        ViewAnimation::performWithoutAnimation([&] {
            setAlpha(0);
            m_panel->setTransform(AffineTransform::scale(1.15f, 1.15f));
        });
        ViewAnimation::animateWithDuration_delay_options_animations_completion(
            kAlertAnimationDuration, 0, ViewAnimationOptionCurveEaseOut,
            [&] {
                setAlpha(1);
                m_panel->setTransform({});
            },
            nullptr);
    }
    // keep still holds the delegate found at the start, so both present calls reach the same
    // object even if the delegate was replaced in between.
    if (d)
        d->didPresentAlertView(*this);
}

void AlertView::buttonPressed(Control* sender)
{
    if (!sender)
        return;
    pressButtonAtIndex(int32_t(sender->tag()) - 1);
}

bool AlertView::pressButtonAtIndex(int32_t index)
{
    // A second tap during the fade is refused here, so one alert gives one click call.
    if (!m_visible || m_dismissing || index < 0 || index >= numberOfButtons())
        return false;
    Ref<AlertView> protect { *this };
    Ref<Object> keep = m_delegate.lock();
    if (auto* d = dynamic_cast<AlertViewDelegate*>(keep.get()))
        d->alertView_clickedButtonAtIndex(*this, index);
    // If the delegate already dismissed the alert in its click call, this returns without doing
    // anything.
    dismissWithClickedButtonIndex_animated(index, true);
    return true;
}

bool AlertView::pressButtonWithTitle(const std::string& title)
{
    // When titles repeat, the first button with that title is pressed.
    auto found = std::find(m_buttonTitles.begin(), m_buttonTitles.end(), title);
    if (found == m_buttonTitles.end())
        return false;
    return pressButtonAtIndex(int32_t(found - m_buttonTitles.begin()));
}

void AlertView::dismissWithClickedButtonIndex_animated(int32_t index, bool animated)
{
    QV_ASSERT_MAIN_THREAD();
    if (!m_visible || m_dismissing)
        return;
    Ref<AlertView> protect { *this };
    // Set before the delegate hears of it, so a dismissal asked for inside the will-dismiss call
    // returns early.
    m_dismissing = true;
    // Off the list at once, so nothing finds and presses it while it fades.
    std::erase_if(shownAlerts(), [this](const Ref<AlertView>& a) { return a.get() == this; });
    Ref<Object> keep = m_delegate.lock();
    if (auto* d = dynamic_cast<AlertViewDelegate*>(keep.get()))
        d->alertView_willDismissWithButtonIndex(*this, index);
    // An undrawn alert has no superview and nothing to fade, so its did-dismiss call comes before
    // this method returns.
    if (!animated || !superview()) {
        finishDismissal(index);
        return;
    }
    // The fade holds the alert until its completion, which runs once however it ends.
    ViewAnimation::animateWithDuration_delay_options_animations_completion(
        kAlertAnimationDuration, 0, ViewAnimationOptionBeginFromCurrentState, [&] { setAlpha(0); },
        [protect, index](bool) { protect->finishDismissal(index); });
}

void AlertView::finishDismissal(int32_t index)
{
    // The list has already let go, so leaving the superview could otherwise drop the last
    // reference midway.
    Ref<AlertView> protect { *this };
    if (!m_visible)
        return; // taken down by a reset meanwhile
    removeFromSuperview();
    // The fade left alpha at 0. Alpha and both flags are restored before the delegate call, so the
    // delegate can show this same alert again from there.
    setAlpha(1);
    m_visible = false;
    m_dismissing = false;
    Ref<Object> keep = m_delegate.lock();
    if (auto* d = dynamic_cast<AlertViewDelegate*>(keep.get()))
        d->alertView_didDismissWithButtonIndex(*this, index);
}

std::vector<Ref<AlertView>> AlertView::visibleAlerts()
{
    // The caller gets a copy, so pressing buttons while walking through it does not disturb the
    // walk, though each dismissal takes an entry off the list.
    return shownAlerts();
}

Ref<AlertView> AlertView::frontAlert()
{
    const auto& alerts = shownAlerts();
    return alerts.empty() ? nullptr : alerts.back();
}

void AlertView::reset()
{
    // The local list keeps the alerts alive while they are taken down. The shared one is cleared
    // explicitly because a moved-from vector has no promised content.
    std::vector<Ref<AlertView>> alerts = std::move(shownAlerts());
    shownAlerts().clear();
    for (const Ref<AlertView>& alert : alerts) {
        // A fade still running will reach finishDismissal later, find this false and return
        // without a delegate call.
        alert->m_visible = false;
        alert->m_dismissing = false;
        alert->removeFromSuperview();
    }
}

} // namespace platform
