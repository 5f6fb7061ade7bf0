/*
 * Scales the target to absolute horizontal and vertical scales, each interpolated on its own. The
 * differences are computed at the start from the target's scales at that moment, so one action can
 * be built before its target's scale is known.
 */
#include "engine/actions/CCScaleTo.h"

#include "engine/CCNode.h"

Ref<CCScaleTo> CCScaleTo::actionWithDuration_scale(ccTime duration, float scale)
{
    // A uniform scale is just the two-axis form with equal values.
    return actionWithDuration_scaleX_scaleY(duration, scale, scale);
}

Ref<CCScaleTo> CCScaleTo::actionWithDuration_scaleX_scaleY(ccTime duration, float scaleX, float scaleY)
{
    Ref<CCScaleTo> action = makeRef<CCScaleTo>();
    action->initWithDuration_scaleX_scaleY(duration, scaleX, scaleY);
    return action;
}

void CCScaleTo::initWithDuration_scale(ccTime duration, float scale)
{
    initWithDuration_scaleX_scaleY(duration, scale, scale);
}

void CCScaleTo::initWithDuration_scaleX_scaleY(ccTime duration, float scaleX, float scaleY)
{
    initWithDuration(duration);
    endScaleX_ = scaleX;
    endScaleY_ = scaleY;
}

Ref<CCAction> CCScaleTo::copyWithZone() const
{
    // Copies carry the end scales, not the deltas, which belong to one run.
    return actionWithDuration_scaleX_scaleY(duration_, endScaleX_, endScaleY_);
}

void CCScaleTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    startScaleX_ = target->scaleX();
    startScaleY_ = target->scaleY();
    deltaX_ = endScaleX_ - startScaleX_;
    deltaY_ = endScaleY_ - startScaleY_;
}

void CCScaleTo::update(ccTime t)
{
    // From 1 to 3, t = 0.25 sets 1.5.
    target_->setScaleX(startScaleX_ + deltaX_ * t);
    target_->setScaleY(startScaleY_ + deltaY_ * t);
}
