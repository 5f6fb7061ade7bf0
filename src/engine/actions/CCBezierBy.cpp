/*
 * Moves a node along a cubic curve whose points are offsets from where the node stood at the
 * start. startWithTarget records that position, and update adds the curve's offset to it, so other
 * position changes during the run are overwritten.
 */
#include "engine/actions/CCBezierBy.h"

#include "engine/CCNode.h"

#include <cmath>

namespace {

// The cubic Bezier polynomial of one axis at t.
float bezierAt(float a, float b, float c, float d, ccTime t)
{
    // The four weights add up to 1, giving a at t = 0 and d at t = 1.
    return std::pow(1 - t, 3.0f) * a + 3 * t * std::pow(1 - t, 2.0f) * b + 3 * std::pow(t, 2.0f) * (1 - t) * c
        + std::pow(t, 3.0f) * d;
}

} // namespace

Ref<CCBezierBy> CCBezierBy::actionWithDuration_bezier(ccTime duration, const ccBezierConfig& config)
{
    Ref<CCBezierBy> action = makeRef<CCBezierBy>();
    action->initWithDuration_bezier(duration, config);
    return action;
}

void CCBezierBy::initWithDuration_bezier(ccTime duration, const ccBezierConfig& config)
{
    initWithDuration(duration);
    config_ = config;
}

Ref<CCAction> CCBezierBy::copyWithZone() const
{
    return actionWithDuration_bezier(duration_, config_);
}

void CCBezierBy::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    startPosition_ = target->position();
}

void CCBezierBy::update(ccTime t)
{
    float x = bezierAt(0, config_.controlPoint_1.x, config_.controlPoint_2.x, config_.endPosition.x, t);
    float y = bezierAt(0, config_.controlPoint_1.y, config_.controlPoint_2.y, config_.endPosition.y, t);
    target_->setPosition(ccpAdd(startPosition_, ccp(x, y)));
}

// Swaps the control points and measures them from the old end. End (100, 0) with controls (20, 50)
// and (80, 50) becomes end (-100, 0) with controls (-20, 50) and (-80, 50).
Ref<CCFiniteTimeAction> CCBezierBy::reverse() const
{
    ccBezierConfig r;
    r.endPosition = ccpNeg(config_.endPosition);
    r.controlPoint_1 = ccpSub(config_.controlPoint_2, config_.endPosition);
    r.controlPoint_2 = ccpSub(config_.controlPoint_1, config_.endPosition);
    return actionWithDuration_bezier(duration_, r);
}
