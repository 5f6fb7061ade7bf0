/*
 * Turns touch events on a button into effects on the LFrame behind it. initCommon registers the
 * handlers: touch down highlights and grows the frame, while a release or cancel restores it, with
 * a click sound first if the release was inside. The frame is held weakly, so each handler locks
 * it and skips the visual part when there is none.
 */
#include "view/uilib/LButton.h"

#include "platform/ui/Application.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Images.h"
#include "platform/ui/Layer.h"

#include <cmath>

using namespace platform;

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
    // The handlers are registered during construction, ahead of targets that callers add later.
    // buttonTouched is virtual, so an override runs through this same registration.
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
    // Scales are whole percentages, with fractions dropped: an expandScale of 110.7 grows from 100
    // to 110 and shrinks from 110 to 100. The default of 100 leaves the size unchanged.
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
    // Cleared without looking at darkenOnHighlight, so changing that flag in mid-press can't leave
    // the frame highlighted.
    frame->setDrawButtonHighlight(false);
    frame->setNeedsDisplay();
    frame->animateWithContext(*getButtonAnimForExpand(false));
}

void LButton::buttonClicked()
{
    if (clickSound != 0)
        LAudioSystem::petsAudioSystem()->playUISound(clickSound);
    // A completed click needs the same visual restore as a cancelled one.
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
    // Shares the flag used for touch highlighting, so enabling the button also clears a highlight.
    if (darkensImageWhenDisabled)
        frame->setDrawButtonHighlight(!enabled);
}

void LButton::sendAction_forEvent(const ControlAction& action, Event* event)
{
    // When no application object exists, actions are sent as usual.
    if (Application* application = Application::existingApplication();
        application && application->isIgnoringInteractionEvents())
        return;
    Button::sendAction_forEvent(action, event);
}
