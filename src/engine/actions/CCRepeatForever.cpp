/*
 * Runs an inner timed action over and over, restarting it on the same target whenever it is done.
 * Steps go straight to the inner action, which keeps its own time.
 */
#include "engine/actions/CCRepeatForever.h"

#include "platform/foundation/Assert.h"

Ref<CCRepeatForever> CCRepeatForever::actionWithAction(const Ref<CCActionInterval>& action)
{
    Ref<CCRepeatForever> repeat = makeRef<CCRepeatForever>();
    repeat->initWithAction(action);
    return repeat;
}

void CCRepeatForever::initWithAction(const Ref<CCActionInterval>& action)
{
    QV_ASSERT(action, "RepeatForever: action must be non-nil");
    innerAction_ = action;
}

Ref<CCAction> CCRepeatForever::copyWithZone() const
{
    return actionWithAction(ccCopyAction(*innerAction_));
}

void CCRepeatForever::startWithTarget(CCNode* target)
{
    CCAction::startWithTarget(target);
    innerAction_->startWithTarget(target);
}

void CCRepeatForever::step(ccTime dt)
{
    innerAction_->step(dt);
    if (!innerAction_->isDone())
        return;
    // Time past the end is carried into the next round to keep the rhythm: 1.2 elapsed of 1.0
    // passes on 0.2. One step restarts at most once.
    ccTime overshoot = innerAction_->elapsed() - innerAction_->duration();
    innerAction_->startWithTarget(target_);
    innerAction_->step(0); // the first step after a start
    innerAction_->step(overshoot);
}

Ref<CCRepeatForever> CCRepeatForever::reverse() const
{
    return actionWithAction(ccReverseAction(*innerAction_));
}
