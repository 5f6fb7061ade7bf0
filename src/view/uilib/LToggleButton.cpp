/*
 * Switches a button between state 1, drawn at offScale percent, and state 2, drawn at 100 percent,
 * by scaling its parent frame. A touch asks the delegate, stores the state, reports it and then
 * animates. The two setters change the state from code without telling the delegate.
 */
#include "view/uilib/LToggleButton.h"

#include "platform/ui/Layer.h"
#include "view/uilib/LFrameAnimation.h"

#include <cmath>

using namespace platform;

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
    // The locked reference keeps the delegate alive through both calls below.
    Ref<LToggleButtonDelegate> listener = toggleDelegate.lock();
    bool asks = listener && listener->respondsToShouldChange();
    LFrame* frame = parentFrame();
    if (!frame)
        return;
    // Any state other than 1 leads to 1.
    int32_t next = m_state == 1 ? 2 : 1;
    if (asks && !listener->toggleButton_shouldChangeStateTo(*this, next))
        return;
    auto context = LFrameAnimationContext::context();
    context->type = 2;
    context->duration = duration;
    if (next == 2) {
        frame->setBaseScale(100);
        // The frame's base scale is already the final one, and the animation runs up to it: 72 to
        // 100 with the default offScale. The fraction is dropped, so 72.9 gives 72.
        context->sourceScale = int32_t(std::trunc(offScale));
        context->destScale = 100;
    } else {
        frame->setBaseScale(int32_t(std::trunc(offScale)));
        context->sourceScale = 100;
        context->destScale = int32_t(std::trunc(offScale));
    }
    // Stored before the call, so a delegate that reads state() sees the new value.
    m_state = next;
    if (listener)
        listener->toggleButton_changedState_withUserInfo(*this, next, delegateUserInfo.lock().get());
    frame->animateWithContext(*context);
}

void LToggleButton::setState(int32_t state)
{
    m_state = state;
    // Any state but 2 gets the off scale. Without a parent frame only the state is stored.
    if (LFrame* frame = parentFrame())
        frame->setBaseScale(state == 2 ? 100 : int32_t(std::trunc(offScale)));
}

void LToggleButton::setStateAndUpdateDisplay(int32_t state)
{
    setState(state);
    // The layer takes a fraction, not a percentage: 72 becomes 0.72.
    if (LFrame* frame = parentFrame())
        frame->layer().setValue_forKeyPath(state == 2 ? 1.0f : offScale / 100, "transform.scale");
}
