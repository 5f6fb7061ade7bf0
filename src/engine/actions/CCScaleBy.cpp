/*
 * Multiplies the target's current scale by a factor per axis, reusing the interpolation of
 * CCScaleTo. The inherited end scales hold factors here.
 */
#include "engine/actions/CCScaleBy.h"

Ref<CCScaleBy> CCScaleBy::actionWithDuration_scale(ccTime duration, float scale)
{
    return actionWithDuration_scaleX_scaleY(duration, scale, scale);
}

Ref<CCScaleBy> CCScaleBy::actionWithDuration_scaleX_scaleY(ccTime duration, float scaleX, float scaleY)
{
    Ref<CCScaleBy> action = makeRef<CCScaleBy>();
    action->initWithDuration_scaleX_scaleY(duration, scaleX, scaleY);
    return action;
}

Ref<CCAction> CCScaleBy::copyWithZone() const
{
    return actionWithDuration_scaleX_scaleY(duration_, endScaleX_, endScaleY_);
}

void CCScaleBy::startWithTarget(CCNode* target)
{
    CCScaleTo::startWithTarget(target);
    // Needs the start scales read by the base call. Scale 2 with factor 3 gives a delta of 4,
    // ending at 6.
    deltaX_ = startScaleX_ * endScaleX_ - startScaleX_;
    deltaY_ = startScaleY_ * endScaleY_ - startScaleY_;
}

Ref<CCFiniteTimeAction> CCScaleBy::reverse() const
{
    // Reciprocals undo the factors, which must be non-zero.
    return actionWithDuration_scaleX_scaleY(duration_, 1 / endScaleX_, 1 / endScaleY_);
}
