/*
 * Turns the target by a relative angle, measured from its rotation when the action starts.
 */
#include "engine/actions/CCRotateBy.h"

#include "engine/CCNode.h"

Ref<CCRotateBy> CCRotateBy::actionWithDuration_angle(ccTime duration, float angle)
{
    Ref<CCRotateBy> action = makeRef<CCRotateBy>();
    action->initWithDuration_angle(duration, angle);
    return action;
}

void CCRotateBy::initWithDuration_angle(ccTime duration, float angle)
{
    initWithDuration(duration);
    angle_ = angle;
}

Ref<CCAction> CCRotateBy::copyWithZone() const
{
    return actionWithDuration_angle(duration_, angle_);
}

void CCRotateBy::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    startAngle_ = target->rotation();
}

void CCRotateBy::update(ccTime t)
{
    // The angle isn't wrapped here: from 350 by 40, t = 0.5 sets 370. Offsets beyond 360 thus make
    // full turns, and negative ones turn the other way.
    target_->setRotation(startAngle_ + angle_ * t);
}

Ref<CCFiniteTimeAction> CCRotateBy::reverse() const
{
    return actionWithDuration_angle(duration_, -angle_);
}
