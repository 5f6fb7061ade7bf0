/*
 * Interpolates the node's position from where it stands at the start to a given end. The offset is
 * worked out at each start, so an action started again from elsewhere still aims at the same end.
 */
#include "view/engine/actions/CCMoveTo.h"

#include "view/engine/nodes/CCNode.h"

Ref<CCMoveTo> CCMoveTo::actionWithDuration_position(ccTime duration, CGPoint position)
{
    Ref<CCMoveTo> action = makeRef<CCMoveTo>();
    action->initWithDuration_position(duration, position);
    return action;
}

void CCMoveTo::initWithDuration_position(ccTime duration, CGPoint position)
{
    initWithDuration(duration);
    m_endPosition = position;
}

Ref<CCAction> CCMoveTo::copyWithZone() const
{
    return actionWithDuration_position(m_duration, m_endPosition);
}

void CCMoveTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_startPosition = target->position();
    m_delta = ccpSub(m_endPosition, m_startPosition);
}

void CCMoveTo::update(ccTime t)
{
    // From (10, 0) to (30, 40), t = 0.5 gives (20, 20).
    m_target->setPosition(ccp(m_startPosition.x + m_delta.x * t, m_startPosition.y + m_delta.y * t));
}
