/*
 * Plays another action backwards in time by feeding it falling progress. Starts and stops are
 * passed on, so the inner action's life follows this one's.
 */
#include "engine/actions/CCReverseTime.h"

#include "platform/foundation/Assert.h"

Ref<CCReverseTime> CCReverseTime::actionWithAction(const Ref<CCFiniteTimeAction>& action)
{
    Ref<CCReverseTime> result = makeRef<CCReverseTime>();
    result->initWithAction(action);
    return result;
}

void CCReverseTime::initWithAction(const Ref<CCFiniteTimeAction>& action)
{
    QV_ASSERT(action, "CCReverseTime: action should not be nil");
    // An instance can be initialised again, but only with a different inner action.
    QV_ASSERT(action != other_, "CCReverseTime: re-init doesn't support using the same arguments");
    initWithDuration(action->duration());
    other_ = action;
}

Ref<CCAction> CCReverseTime::copyWithZone() const
{
    return actionWithAction(ccCopyAction(*other_));
}

void CCReverseTime::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    other_->startWithTarget(target);
}

void CCReverseTime::stop()
{
    other_->stop();
    CCActionInterval::stop();
}

void CCReverseTime::update(ccTime t)
{
    // The inner action begins at its end state: t = 0 gives it 1, and t = 0.25 gives it 0.75.
    other_->update(1 - t);
}

Ref<CCFiniteTimeAction> CCReverseTime::reverse() const
{
    // Undoing the reversal is just a copy of the inner action.
    return ccCopyAction(*other_);
}
