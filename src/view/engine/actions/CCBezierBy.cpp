/*
 * Evaluates a cubic curve separately for x and y and adds the result to the position captured at
 * the start.
 */
#include "view/engine/actions/CCBezierBy.h"

#include "view/engine/nodes/CCNode.h"

#include <cmath>

namespace {

// The cubic Bezier polynomial of one axis at t.
float bezierAt(float a, float b, float c, float d, ccTime t)
{
    // The four weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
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
    m_config = config;
}

Ref<CCAction> CCBezierBy::copyWithZone() const
{
    return actionWithDuration_bezier(m_duration, m_config);
}

void CCBezierBy::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_startPosition = target->position();
}

void CCBezierBy::update(ccTime t)
{
    float x = bezierAt(0, m_config.controlPoint_1.x, m_config.controlPoint_2.x, m_config.endPosition.x, t);
    float y = bezierAt(0, m_config.controlPoint_1.y, m_config.controlPoint_2.y, m_config.endPosition.y, t);
    // Computed from the start position rather than the current one, so rounding does not build up,
    // but moves made by others meanwhile are overwritten.
    m_target->setPosition(ccpAdd(m_startPosition, ccp(x, y)));
}

Ref<CCFiniteTimeAction> CCBezierBy::reverse() const
{
    ccBezierConfig r;
    r.endPosition = ccpNeg(m_config.endPosition);
    // The points swap roles and are measured from the old end: with end (100, 0) and second
    // control point (80, 50), the first becomes (-20, 50).
    r.controlPoint_1 = ccpSub(m_config.controlPoint_2, m_config.endPosition);
    r.controlPoint_2 = ccpSub(m_config.controlPoint_1, m_config.endPosition);
    return actionWithDuration_bezier(m_duration, r);
}
