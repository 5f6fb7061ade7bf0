#include "engine/actions/CCRepeat.h"

#include "engine/actions/CCActionInstant.h"
#include "platform/foundation/Assert.h"

#include <cmath>

Ref<CCRepeat> CCRepeat::actionWithAction_times(const Ref<CCFiniteTimeAction>& action, uint32_t times)
{
    Ref<CCRepeat> repeat = makeRef<CCRepeat>();
    repeat->initWithAction_times(action, times);
    return repeat;
}

void CCRepeat::initWithAction_times(const Ref<CCFiniteTimeAction>& action, uint32_t times)
{
    QV_ASSERT(action, "Repeat: action must be non-nil");
    initWithDuration(action->duration() * static_cast<float>(times));
    requested_ = times;
    times_ = times;
    innerAction_ = action;
    isActionInstant_ = dynamic_cast<CCActionInstant*>(action.get()) != nullptr;
    // Starting an instant action already performs its first round. A count of 0 has
    // no round to perform (lowering it would wrap round and never end).
    if (isActionInstant_ && times_ > 0)
        --times_;
    total_ = 0;
}

Ref<CCAction> CCRepeat::copyWithZone() const
{
    return actionWithAction_times(ccCopyAction(*innerAction_), requested_);
}

void CCRepeat::startWithTarget(CCNode* target)
{
    total_ = 0;
    nextDt_ = innerAction_->duration() / duration_;
    CCActionInterval::startWithTarget(target);
    if (requested_ > 0)
        innerAction_->startWithTarget(target);
}

void CCRepeat::stop()
{
    if (requested_ > 0)
        innerAction_->stop();
    CCActionInterval::stop();
}

void CCRepeat::update(ccTime t)
{
    if (total_ == times_)
        return; // every round is played and the inner action stopped (or there was no round)
    ccTime round = innerAction_->duration() / duration_;
    if (t < nextDt_ && t < 1) {
        innerAction_->update(std::fmod(t * static_cast<float>(times_), 1.0f));
        return;
    }
    // Progress 1 finishes every round left, whatever rounding did to nextDt_: the
    // rounds' shares add up to 1 only approximately.
    while ((t > nextDt_ || t >= 1) && total_ < times_) {
        innerAction_->update(1);
        ++total_;
        innerAction_->stop();
        // The last round of a timed action ends at its end state; it is not started again.
        if (total_ == times_ && !isActionInstant_)
            return;
        innerAction_->startWithTarget(target_);
        nextDt_ += round;
    }
    // An instant action's rounds are its starts; there is nothing to update.
    if (!isActionInstant_)
        innerAction_->update((t - (nextDt_ - round)) / round);
}

Ref<CCFiniteTimeAction> CCRepeat::reverse() const
{
    return actionWithAction_times(innerAction_->reverse(), requested_);
}
