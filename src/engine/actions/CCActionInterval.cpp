/*
 * Turns frame times into a progress value: startWithTarget resets the clock, then each step adds
 * its dt and passes the elapsed share of the duration to update.
 */
#include "engine/actions/CCActionInterval.h"

#include "platform/foundation/Assert.h"

#include <algorithm>

Ref<CCActionInterval> CCActionInterval::actionWithDuration(ccTime duration)
{
    Ref<CCActionInterval> action = makeRef<CCActionInterval>();
    action->initWithDuration(duration);
    return action;
}

void CCActionInterval::initWithDuration(ccTime duration)
{
    // A zero duration would make the progress a division by zero.
    duration_ = duration == 0 ? kCCActionMinimumDuration : duration;
    elapsed_ = 0;
    firstTick_ = true;
}

void CCActionInterval::init()
{
    QV_ASSERT(false, "IntervalActionInit: Init not supported. Use InitWithDuration");
}

Ref<CCAction> CCActionInterval::copyWithZone() const
{
    return actionWithDuration(duration_);
}

void CCActionInterval::startWithTarget(CCNode* target)
{
    CCFiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
    firstTick_ = true;
}

void CCActionInterval::step(ccTime dt)
{
    // The first step after a start ignores dt, so update begins at exactly 0.
    if (firstTick_) {
        firstTick_ = false;
        elapsed_ = 0;
    } else {
        elapsed_ += dt;
    }
    // Capped at 1: 2.5 seconds into a 2 second action still gives 1.
    update(std::min(1.0f, elapsed_ / std::max(duration_, kCCActionMinimumDuration)));
}

Ref<CCFiniteTimeAction> CCActionInterval::reverse() const
{
    QV_ASSERT(false, "CCIntervalAction: reverse not implemented.");
    return nullptr;
}
