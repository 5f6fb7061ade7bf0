/*
 * Adds up frame time and calls one selector on one target, first after an optional delay and then
 * once per interval. Each update makes at most one call, so a long frame does not cause a burst. A
 * timer with a limited count asks its scheduler to remove it when done.
 */
#include "engine/CCTimer.h"

#include "engine/CCScheduler.h"
#include "engine/ccMacros.h"
#include "platform/foundation/Format.h"

CCTimer::CCTimer(platform::Object* target, SEL_SCHEDULE selector, ccTime interval, uint32_t repeat, ccTime delay)
    : target_(target)
    , runForever_(repeat == kCCRepeatForever)
    , useDelay_(delay > 0)
    , repeat_(repeat)
    , delay_(delay)
    , interval_(interval)
    , selector_(selector)
{
}

Ref<CCTimer> CCTimer::timerWithTarget_selector(platform::Object* target, SEL_SCHEDULE selector)
{
    return makeRef<CCTimer>(target, selector);
}

Ref<CCTimer> CCTimer::timerWithTarget_selector_interval(
    platform::Object* target, SEL_SCHEDULE selector, ccTime interval)
{
    return makeRef<CCTimer>(target, selector, interval);
}

void CCTimer::update(ccTime dt)
{
    if (elapsed_ == -1) {
        // The first tick only starts the clock: a timer scheduled mid-frame must not count that frame.
        elapsed_ = 0;
        nTimesExecuted_ = 0;
        return;
    }
    elapsed_ += dt;
    if (runForever_ && !useDelay_) {
        if (elapsed_ >= interval_) {
            // The callback gets the accumulated time, not the frame's dt; an interval of 0 fires
            // on each tick after the first.
            selector_.invoke(*target_, elapsed_);
            elapsed_ = 0;
        }
        return;
    }
    if (useDelay_) {
        if (elapsed_ >= delay_) {
            selector_.invoke(*target_, elapsed_);
            // The overshoot counts toward the first interval: a delay of 0.5 reached at 0.6 leaves
            // 0.1.
            elapsed_ -= delay_;
            ++nTimesExecuted_;
            useDelay_ = false;
        }
    } else if (elapsed_ >= interval_) {
        selector_.invoke(*target_, elapsed_);
        elapsed_ = 0;
        ++nTimesExecuted_;
    }
    // repeat_ counts the calls after the first, so a value of 2 gives three calls.
    if (nTimesExecuted_ > repeat_) {
        if (scheduler_)
            scheduler_->unscheduleSelector_forTarget(selector_, target_);
    }
}

std::string CCTimer::description() const
{
    return platform::stringWithFormat("<%@ = %08X | target:%@ selector:(%s)>", ccClassName(*this), uintptr_t(this),
        target_ ? ccClassName(*target_) : std::string("(null)"), selector_.name);
}
