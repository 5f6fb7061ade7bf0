/*
 * Turns the target to an absolute angle, choosing the direction when the action starts.
 */
#include "engine/actions/CCRotateTo.h"

#include "engine/CCNode.h"

#include <cmath>

Ref<CCRotateTo> CCRotateTo::actionWithDuration_angle(ccTime duration, float angle)
{
    Ref<CCRotateTo> action = makeRef<CCRotateTo>();
    action->initWithDuration_angle(duration, angle);
    return action;
}

void CCRotateTo::initWithDuration_angle(ccTime duration, float angle)
{
    initWithDuration(duration);
    dstAngle_ = angle;
}

Ref<CCAction> CCRotateTo::copyWithZone() const
{
    return actionWithDuration_angle(duration_, dstAngle_);
}

void CCRotateTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    startAngle_ = target->rotation();
    // Drops whole turns but keeps the sign: 730 becomes 10 and -370 becomes -10.
    startAngle_ = startAngle_ > 0 ? std::fmod(startAngle_, 360.0f) : std::fmod(startAngle_, -360.0f);
    diffAngle_ = dstAngle_ - startAngle_;
    // Going more than half a turn is swapped for the other way round: 350 to 10 gives -340,
    // corrected to 20. At most one turn is corrected.
    if (diffAngle_ > 180)
        diffAngle_ -= 360;
    if (diffAngle_ < -180)
        diffAngle_ += 360;
}

void CCRotateTo::update(ccTime t)
{
    target_->setRotation(startAngle_ + diffAngle_ * t);
}
