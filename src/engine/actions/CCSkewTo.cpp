/*
 * Moves a node's two skew angles from where they are at the start to fixed end angles.
 * startWithTarget() folds the current angles and stores start and change; update() then sets start
 * plus change times t, so it needs that call first.
 */
#include "engine/actions/CCSkewTo.h"

#include "engine/CCNode.h"

#include <cmath>

namespace {

// The result keeps the sign of the angle: with a turn of 180, 190 gives 10 and -190 gives -10.
float foldAngle(float angle, float turn)
{
    return angle > 0 ? std::fmod(angle, turn) : std::fmod(angle, -turn);
}

// Corrects by one turn at most: 270 becomes -90, while exactly 180 or -180 stays.
float shortWay(float delta)
{
    if (delta > 180)
        delta -= 360;
    if (delta < -180)
        delta += 360;
    return delta;
}

} // namespace

Ref<CCSkewTo> CCSkewTo::actionWithDuration_skewX_skewY(ccTime duration, float skewX, float skewY)
{
    Ref<CCSkewTo> action = makeRef<CCSkewTo>();
    action->initWithDuration_skewX_skewY(duration, skewX, skewY);
    return action;
}

void CCSkewTo::initWithDuration_skewX_skewY(ccTime duration, float skewX, float skewY)
{
    initWithDuration(duration);
    endSkewX_ = skewX;
    endSkewY_ = skewY;
}

Ref<CCAction> CCSkewTo::copyWithZone() const
{
    return actionWithDuration_skewX_skewY(duration_, endSkewX_, endSkewY_);
}

void CCSkewTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // The x angle folds by half a turn and the y angle by a whole one, as the game's content expects.
    startSkewX_ = foldAngle(target->skewX(), 180);
    deltaX_ = shortWay(endSkewX_ - startSkewX_);
    startSkewY_ = foldAngle(target->skewY(), 360);
    deltaY_ = shortWay(endSkewY_ - startSkewY_);
}

void CCSkewTo::update(ccTime t)
{
    target_->setSkewX(startSkewX_ + deltaX_ * t);
    target_->setSkewY(startSkewY_ + deltaY_ * t);
}
