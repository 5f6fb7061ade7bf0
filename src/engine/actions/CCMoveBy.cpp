/*
 * Moves the target by an offset, using the interpolation of CCMoveTo with a given delta_ instead
 * of a computed one.
 */
#include "engine/actions/CCMoveBy.h"

Ref<CCMoveBy> CCMoveBy::actionWithDuration_position(ccTime duration, CGPoint offset)
{
    Ref<CCMoveBy> action = makeRef<CCMoveBy>();
    action->initWithDuration_position(duration, offset);
    return action;
}

void CCMoveBy::initWithDuration_position(ccTime duration, CGPoint offset)
{
    initWithDuration(duration);
    delta_ = offset;
}

Ref<CCAction> CCMoveBy::copyWithZone() const
{
    return actionWithDuration_position(duration_, delta_);
}

void CCMoveBy::startWithTarget(CCNode* target)
{
    // The base start derives delta_ from endPosition_, which this class's initialiser leaves
    // unset, so the real offset must be put back afterwards.
    CGPoint offset = delta_;
    CCMoveTo::startWithTarget(target); // reads the start position (and overwrites the offset)
    delta_ = offset;
}

Ref<CCFiniteTimeAction> CCMoveBy::reverse() const
{
    return actionWithDuration_position(duration_, ccp(-delta_.x, -delta_.y));
}
