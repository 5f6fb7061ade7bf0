/*
 * Turns an absolute destination into the offset that CCJumpBy's update works with, once per start.
 * The offset that init stores through the base is only a placeholder until then.
 */
#include "view/engine/actions/CCJumpTo.h"

Ref<CCJumpTo> CCJumpTo::actionWithDuration_position_height_jumps(
    ccTime duration, CGPoint position, float height, uint32_t jumps)
{
    Ref<CCJumpTo> action = makeRef<CCJumpTo>();
    action->initWithDuration_position_height_jumps(duration, position, height, jumps);
    return action;
}

void CCJumpTo::initWithDuration_position_height_jumps(ccTime duration, CGPoint position, float height, uint32_t jumps)
{
    CCJumpBy::initWithDuration_position_height_jumps(duration, position, height, jumps);
    m_destination = position;
}

Ref<CCAction> CCJumpTo::copyWithZone() const
{
    return actionWithDuration_position_height_jumps(m_duration, m_destination, m_height, m_jumps);
}

void CCJumpTo::startWithTarget(CCNode* target)
{
    CCJumpBy::startWithTarget(target);
    // Must follow the base start, which reads m_startPosition and leaves m_delta alone: from (10,
    // 0) to (30, 5) the offset becomes (20, 5).
    m_delta = ccpSub(m_destination, m_startPosition);
}

Ref<CCFiniteTimeAction> CCJumpTo::reverse() const
{
    return actionWithDuration_position_height_jumps(m_duration, ccpNeg(m_delta), m_height, m_jumps);
}
