#include "view/uilib/LButton.h"

#include "platform/ui/Application.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Images.h"
#include "platform/ui/Layer.h"

#include <cmath>

using namespace platform;

// ---- LButton

QV_DEFINE_CLASS(LButton, platform::Button, builder)
{
    builder.property(
        "expandScale", [](const LButton& b) { return b.expandScale; }, [](LButton& b, float s) { b.expandScale = s; });
    builder.property(
        "clickSound", [](const LButton& b) { return b.clickSound; }, [](LButton& b, int32_t s) { b.clickSound = s; });
}

LButton::LButton()
{
    initCommon();
}

LButton::LButton(const Rect& frame)
    : Button(frame)
{
    initCommon();
}

LButton::~LButton() = default;

void LButton::initCommon()
{
    addTarget_action_forControlEvents(*this, &LButton::buttonTouched, ControlEventTouchDown);
    addTarget_action_forControlEvents(
        *this, &LButton::buttonClickCanceled, ControlEventTouchUpOutside | ControlEventTouchCancel);
    addTarget_action_forControlEvents(*this, &LButton::buttonClicked, ControlEventTouchUpInside);
    expandScale = 100;
    clickSound = 0;
    darkenOnHighlight = true;
    graysImageWhenDisabled = true;
    darkensImageWhenDisabled = false;
    setShowsTouchWhenHighlighted(false);
    setExclusiveTouch(true);
}

Ref<LFrameAnimationContext> LButton::getButtonAnimForExpand(bool expand) const
{
    auto context = LFrameAnimationContext::context();
    context->type = 1;
    context->duration = 0.06f;
    auto scale = int32_t(std::trunc(expandScale));
    context->sourceScale = expand ? 100 : scale;
    context->destScale = expand ? scale : 100;
    return context;
}

void LButton::buttonTouched()
{
    Ref<LFrame> frame = m_parentFrame.lock();
    if (!frame)
        return;
    if (darkenOnHighlight)
        frame->setDrawButtonHighlight(true);
    frame->setNeedsDisplay();
    frame->animateWithContext(*getButtonAnimForExpand(true));
}

void LButton::buttonClickCanceled()
{
    Ref<LFrame> frame = m_parentFrame.lock();
    if (!frame)
        return;
    frame->setDrawButtonHighlight(false);
    frame->setNeedsDisplay();
    frame->animateWithContext(*getButtonAnimForExpand(false));
}

void LButton::buttonClicked()
{
    if (clickSound != 0)
        LAudioSystem::petsAudioSystem()->playUISound(clickSound);
    buttonClickCanceled();
}

void LButton::setEnabled(bool enabled)
{
    Button::setEnabled(enabled);
    Ref<LFrame> frame = m_parentFrame.lock();
    if (!frame)
        return;
    if (graysImageWhenDisabled)
        frame->setGrayed(!enabled);
    if (darkensImageWhenDisabled)
        frame->setDrawButtonHighlight(!enabled);
}

void LButton::sendAction_forEvent(const ControlAction& action, Event* event)
{
    if (Application* application = Application::existingApplication();
        application && application->isIgnoringInteractionEvents())
        return;
    Button::sendAction_forEvent(action, event);
}

// ---- segments

QV_DEFINE_CLASS(LSegmentButton, LButton, builder)
{
    (void)builder;
}

LSegmentButton::LSegmentButton()
{
    keepSelectedOnRelease();
}

LSegmentButton::LSegmentButton(const Rect& frame)
    : LButton(frame)
{
    keepSelectedOnRelease();
}

void LSegmentButton::keepSelectedOnRelease()
{
    removeTarget_action_forControlEvents(*this, &LButton::buttonClicked, ControlEventTouchUpInside);
    addTarget_action_forControlEvents(*this, &LButton::buttonTouched, ControlEventTouchUpInside);
}

void LSegmentControl::setButtonSelectedAtIndex(int32_t index)
{
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (int64_t(i) == int64_t(index))
            m_buttons[i]->buttonTouched();
        else
            m_buttons[i]->buttonClickCanceled();
    }
    m_selectedIndex = index;
}

// ---- toggles

QV_DEFINE_CLASS(LToggleButton, LButton, builder)
{
    (void)builder;
}

LToggleButton::LToggleButton() = default;

LToggleButton::LToggleButton(const Rect& frame)
    : LButton(frame)
{
}

void LToggleButton::buttonTouched()
{
    Ref<LToggleButtonDelegate> listener = toggleDelegate.lock();
    bool asks = listener && listener->respondsToShouldChange();
    LFrame* frame = parentFrame();
    if (!frame)
        return;
    int32_t next = m_state == 1 ? 2 : 1;
    if (asks && !listener->toggleButton_shouldChangeStateTo(*this, next))
        return;
    auto context = LFrameAnimationContext::context();
    context->type = 2;
    context->duration = duration;
    if (next == 2) {
        frame->setBaseScale(100);
        context->sourceScale = int32_t(std::trunc(offScale));
        context->destScale = 100;
    } else {
        frame->setBaseScale(int32_t(std::trunc(offScale)));
        context->sourceScale = 100;
        context->destScale = int32_t(std::trunc(offScale));
    }
    m_state = next;
    if (listener)
        listener->toggleButton_changedState_withUserInfo(*this, next, delegateUserInfo.lock().get());
    frame->animateWithContext(*context);
}

void LToggleButton::setState(int32_t state)
{
    m_state = state;
    if (LFrame* frame = parentFrame())
        frame->setBaseScale(state == 2 ? 100 : int32_t(std::trunc(offScale)));
}

void LToggleButton::setStateAndUpdateDisplay(int32_t state)
{
    setState(state);
    if (LFrame* frame = parentFrame())
        frame->layer().setValue_forKeyPath(state == 2 ? 1.0f : offScale / 100, "transform.scale");
}

QV_DEFINE_CLASS(LTogglePushButton, platform::Button, builder)
{
    (void)builder;
}

LTogglePushButton::LTogglePushButton()
    : Button(Rect::make(0, 0, 60, 26))
{
    setup();
}

LTogglePushButton::LTogglePushButton(const Rect& frame)
    : Button(frame)
{
    setup();
}

void LTogglePushButton::setup()
{
    Size size = bounds().size;
    m_background = makeRef<LFrame>(bounds());
    m_indicator = makeRef<LFrame>(Rect::make(0, 0, 13, 13));
    m_indicator->setCenter({ 0.25f * size.width, 0.5f * size.height });
    m_indicator->setFrame(m_indicator->frame().integral());
    m_indicator->setImage(Images::imageNamed("GreyDot.png"));
    m_indicator->scaleImage = true;
    m_indicator->setUserInteractionEnabled(false);
    m_accessory = makeRef<LFrame>(Rect::make(0, 0, 22, 22));
    m_accessory->setCenter({ 0.75f * size.width, 0.5f * size.height });
    m_accessory->setCornerRadius(3);
    m_accessory->scaleImage = true;
    m_accessory->setUserInteractionEnabled(false);
    addTarget_action_forControlEvents(*this, &LTogglePushButton::toggleState, ControlEventTouchUpInside);
    m_background->addSubview(*m_indicator);
    m_background->addSubview(*m_accessory);
    m_background->gradient().startColor = Color::gray(250.0f / 255);
    m_background->gradient().endColor = Color::gray(230.0f / 255);
    m_background->setUserInteractionEnabled(false);
    insertSubview_atIndex(*m_background, 0);
    // The switch's corners are rounded by 3 and its content clipped to them.
    setCornerRadius(3);
    setClipsToBounds(true);
}

void LTogglePushButton::setOn_animated(bool on, bool)
{
    m_indicator->setImage(Images::imageNamed(on ? "GreenDot.png" : "GreyDot.png"));
    m_indicator->setNeedsDisplay();
    m_on = on;
}

void LTogglePushButton::toggleState()
{
    setOn_animated(!m_on, true);
}

void LTogglePushButton::setAccessoryContainer(Ref<LFrame> container)
{
    if (m_accessory)
        m_accessory->removeFromSuperview();
    m_accessory = std::move(container);
    if (m_accessory)
        m_background->addSubview(*m_accessory);
}

void LTogglePushButton::sendActionsForControlEvents(uint32_t events, Event* event)
{
    Button::sendActionsForControlEvents(events, event);
    if (events & ControlEventTouchUpInside)
        setOn_animated(!m_on, true);
}

// ---- button and frame pairs

void LButtonFrame::initWithView_withDelegate_action_rect(View& view, Action action, const Rect& rect)
{
    m_frame = newFrame(rect);
    m_button = makeRef<LButton>(m_frame->bounds());
    m_button->setAutoresizingMask(ViewAutoresizingFlexibleLeftMargin | ViewAutoresizingFlexibleWidth
        | ViewAutoresizingFlexibleRightMargin | ViewAutoresizingFlexibleTopMargin | ViewAutoresizingFlexibleHeight
        | ViewAutoresizingFlexibleBottomMargin);
    m_button->setParentFrame(m_frame.get());
    m_frame->addSubview(*m_button);
    view.addSubview(*m_frame);
    if (action)
        m_button->addBlock_forControlEvents(std::move(action), ControlEventTouchUpInside);
}

// ---- blocking overlay

QV_DEFINE_CLASS(LBlockingOverlay, platform::View, builder)
{
    (void)builder;
}

LBlockingOverlay::LBlockingOverlay()
{
    setup();
}

LBlockingOverlay::LBlockingOverlay(const Rect& frame)
    : View(frame)
{
    setup();
}

void LBlockingOverlay::setup()
{
    setBackgroundColor(Color { 0, 0, 0, 0.75f });
    Rect b = bounds();
    m_label = makeRef<QVFontLabel>(Rect::make(b.origin.x + 5, b.origin.y + 5, b.size.width - 10, b.size.height - 10));
    m_label->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    m_label->setTextAlignment(TextAlignment::Center);
    m_label->setTextColor(whiteColor());
    m_label->setBackgroundColor(clearColor());
    m_label->setNumberOfLines(0);
    addSubview(*m_label);
}

void LBlockingOverlay::layoutSubviews()
{
    View::layoutSubviews();
    Rect b = bounds();
    m_label->setFrame(Rect::make(b.origin.x + 5, b.origin.y + 5, b.size.width - 10, b.size.height - 10));
}

View* LBlockingOverlay::hitTest_withEvent(Point, Event*)
{
    // Every touch offered, wherever it is, while the overlay shows; a hidden or
    // switched-off overlay lets touches pass like any view.
    if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01f)
        return nullptr;
    return this;
}

// ---- invisible container

QV_DEFINE_CLASS(LInvisibleView, platform::View, builder)
{
    (void)builder;
}

View* LInvisibleView::hitTest_withEvent(Point point, Event* event)
{
    View* hit = View::hitTest_withEvent(point, event);
    return hit == this ? nullptr : hit;
}
