/*
 * Takes curve points as absolute positions and turns them into the offsets that the inherited
 * update expects. toConfig_ keeps the absolute points, while config_ is rewritten at each start.
 */
#include "engine/actions/CCBezierTo.h"

Ref<CCBezierTo> CCBezierTo::actionWithDuration_bezier(ccTime duration, const ccBezierConfig& config)
{
    Ref<CCBezierTo> action = makeRef<CCBezierTo>();
    action->initWithDuration_bezier(duration, config);
    return action;
}

void CCBezierTo::initWithDuration_bezier(ccTime duration, const ccBezierConfig& config)
{
    CCBezierBy::initWithDuration_bezier(duration, config);
    toConfig_ = config;
}

Ref<CCAction> CCBezierTo::copyWithZone() const
{
    // Uses toConfig_ because config_ holds offsets once the action has started.
    return actionWithDuration_bezier(duration_, toConfig_);
}

void CCBezierTo::startWithTarget(CCNode* target)
{
    // The base call comes first because it sets startPosition_. With a start of (100, 50), an end
    // of (300, 200) becomes the offset (200, 150).
    CCBezierBy::startWithTarget(target);
    config_.endPosition = ccpSub(toConfig_.endPosition, startPosition_);
    config_.controlPoint_1 = ccpSub(toConfig_.controlPoint_1, startPosition_);
    config_.controlPoint_2 = ccpSub(toConfig_.controlPoint_2, startPosition_);
}

Ref<CCFiniteTimeAction> CCBezierTo::reverse() const
{
    ccBezierConfig r;
    r.endPosition = ccpNeg(config_.endPosition);
    r.controlPoint_1 = ccpSub(config_.controlPoint_2, config_.endPosition);
    r.controlPoint_2 = ccpSub(config_.controlPoint_1, config_.endPosition);
    return actionWithDuration_bezier(duration_, r);
}
