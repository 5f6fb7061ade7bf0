/*
 * Jumps to an absolute position by reusing the relative jump of CCJumpBy, turning the destination
 * into an offset when the action starts.
 */
#include "engine/actions/CCJumpTo.h"

Ref<CCJumpTo> CCJumpTo::actionWithDuration_position_height_jumps(
    ccTime duration, CGPoint position, float height, uint32_t jumps)
{
    Ref<CCJumpTo> action = makeRef<CCJumpTo>();
    action->initWithDuration_position_height_jumps(duration, position, height, jumps);
    return action;
}

void CCJumpTo::initWithDuration_position_height_jumps(ccTime duration, CGPoint position, float height, uint32_t jumps)
{
    CCJumpBy::initWithDuration_position_height_jumps(duration, position, height, jumps);
    destination_ = position;
}

Ref<CCAction> CCJumpTo::copyWithZone() const
{
    // Copies take the destination, since delta_ depends on where a run began.
    return actionWithDuration_position_height_jumps(duration_, destination_, height_, jumps_);
}

void CCJumpTo::startWithTarget(CCNode* target)
{
    CCJumpBy::startWithTarget(target);
    // The base start must run first, as it captures startPosition_. From x = 30 to 100 the offset
    // is 70.
    delta_ = ccpSub(destination_, startPosition_);
}

Ref<CCFiniteTimeAction> CCJumpTo::reverse() const
{
    return actionWithDuration_position_height_jumps(duration_, ccpNeg(delta_), height_, jumps_);
}
