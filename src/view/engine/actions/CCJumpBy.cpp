/*
 * Moves a node linearly along an offset while adding one parabola per hop to its y. The start
 * position is read when the action starts, and each update computes the position afresh from it.
 */
#include "view/engine/actions/CCJumpBy.h"

#include "view/engine/nodes/CCNode.h"

#include <cmath>

Ref<CCJumpBy> CCJumpBy::actionWithDuration_position_height_jumps(
    ccTime duration, CGPoint position, float height, uint32_t jumps)
{
    Ref<CCJumpBy> action = makeRef<CCJumpBy>();
    action->initWithDuration_position_height_jumps(duration, position, height, jumps);
    return action;
}

void CCJumpBy::initWithDuration_position_height_jumps(ccTime duration, CGPoint position, float height, uint32_t jumps)
{
    initWithDuration(duration);
    m_delta = position;
    m_height = height;
    m_jumps = jumps;
}

Ref<CCAction> CCJumpBy::copyWithZone() const
{
    return actionWithDuration_position_height_jumps(m_duration, m_delta, m_height, m_jumps);
}

void CCJumpBy::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_startPosition = target->position();
}

void CCJumpBy::update(ccTime t)
{
    // Progress within the current hop: with 4 jumps, t = 0.375 gives 1.5, so 0.5, the top of the
    // second hop.
    float frac = std::fmod(t * static_cast<float>(m_jumps), 1.0f);
    // 4 * frac * (1 - frac) is 0 at both ends of a hop and 1 in the middle, so m_height is the
    // peak above the straight path.
    float y = m_delta.y * t + (1 - frac) * (frac * (m_height * 4));
    m_target->setPosition(ccp(m_startPosition.x + m_delta.x * t, m_startPosition.y + y));
}

Ref<CCFiniteTimeAction> CCJumpBy::reverse() const
{
    return actionWithDuration_position_height_jumps(m_duration, ccpNeg(m_delta), m_height, m_jumps);
}
