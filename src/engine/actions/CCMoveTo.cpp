/*
 * Moves the target in a straight line to an absolute position. The offset is worked out when the
 * action starts, so it depends on where the target is then.
 */
#include "engine/actions/CCMoveTo.h"

#include "engine/CCNode.h"

Ref<CCMoveTo> CCMoveTo::actionWithDuration_position(ccTime duration, CGPoint position)
{
    Ref<CCMoveTo> action = makeRef<CCMoveTo>();
    action->initWithDuration_position(duration, position);
    return action;
}

void CCMoveTo::initWithDuration_position(ccTime duration, CGPoint position)
{
    initWithDuration(duration);
    endPosition_ = position;
}

Ref<CCAction> CCMoveTo::copyWithZone() const
{
    return actionWithDuration_position(duration_, endPosition_);
}

void CCMoveTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    startPosition_ = target->position();
    delta_ = ccpSub(endPosition_, startPosition_);
}

void CCMoveTo::update(ccTime t)
{
    // Computed from the start position, so steps don't accumulate: x from 10 to 30 at t = 0.25 is
    // 15.
    target_->setPosition(ccp(startPosition_.x + delta_.x * t, startPosition_.y + delta_.y * t));
}
