/*
 * Takes the curve's points as positions and, at each start, turns them into the offsets that the
 * inherited update works with.
 */
#include "view/engine/actions/CCBezierTo.h"

Ref<CCBezierTo> CCBezierTo::actionWithDuration_bezier(ccTime duration, const ccBezierConfig& config)
{
    Ref<CCBezierTo> action = makeRef<CCBezierTo>();
    action->initWithDuration_bezier(duration, config);
    return action;
}

void CCBezierTo::initWithDuration_bezier(ccTime duration, const ccBezierConfig& config)
{
    CCBezierBy::initWithDuration_bezier(duration, config);
    // The given points are kept apart because starting overwrites m_config; copies and later
    // starts need the originals.
    m_toConfig = config;
}

Ref<CCAction> CCBezierTo::copyWithZone() const
{
    return actionWithDuration_bezier(m_duration, m_toConfig);
}

void CCBezierTo::startWithTarget(CCNode* target)
{
    // Must come first, as it captures the m_startPosition subtracted below. Starting at (30, 10)
    // with an end of (100, 50) gives an offset of (70, 40).
    CCBezierBy::startWithTarget(target);
    m_config.endPosition = ccpSub(m_toConfig.endPosition, m_startPosition);
    m_config.controlPoint_1 = ccpSub(m_toConfig.controlPoint_1, m_startPosition);
    m_config.controlPoint_2 = ccpSub(m_toConfig.controlPoint_2, m_startPosition);
}

Ref<CCFiniteTimeAction> CCBezierTo::reverse() const
{
    ccBezierConfig r;
    r.endPosition = ccpNeg(m_config.endPosition);
    r.controlPoint_1 = ccpSub(m_config.controlPoint_2, m_config.endPosition);
    r.controlPoint_2 = ccpSub(m_config.controlPoint_1, m_config.endPosition);
    return actionWithDuration_bezier(m_duration, r);
}
