/*
 * Skews the target by relative amounts on top of the skew it has when the action starts, building
 * on CCSkewTo. The amounts are kept in skewX_ and skewY_, from which copies and reverses are made.
 */
#include "engine/actions/CCSkewBy.h"

Ref<CCSkewBy> CCSkewBy::actionWithDuration_skewX_skewY(ccTime duration, float deltaSkewX, float deltaSkewY)
{
    Ref<CCSkewBy> action = makeRef<CCSkewBy>();
    action->initWithDuration_skewX_skewY(duration, deltaSkewX, deltaSkewY);
    return action;
}

void CCSkewBy::initWithDuration_skewX_skewY(ccTime duration, float deltaSkewX, float deltaSkewY)
{
    CCSkewTo::initWithDuration_skewX_skewY(duration, deltaSkewX, deltaSkewY);
    skewX_ = deltaSkewX;
    skewY_ = deltaSkewY;
}

Ref<CCAction> CCSkewBy::copyWithZone() const
{
    return actionWithDuration_skewX_skewY(duration_, skewX_, skewY_);
}

void CCSkewBy::startWithTarget(CCNode* target)
{
    CCSkewTo::startWithTarget(target);
    // Set after the base start, which supplies the start skew: 10 skewed by 20 ends at 30.
    deltaX_ = skewX_;
    deltaY_ = skewY_;
    endSkewX_ = startSkewX_ + deltaX_;
    endSkewY_ = startSkewY_ + deltaY_;
}

Ref<CCFiniteTimeAction> CCSkewBy::reverse() const
{
    return actionWithDuration_skewX_skewY(duration_, -skewX_, -skewY_);
}
