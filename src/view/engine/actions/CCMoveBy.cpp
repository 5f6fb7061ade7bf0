/*
 * Reuses CCMoveTo's start and update with a fixed offset; m_endPosition is never set here, and
 * only m_delta counts.
 */
#include "view/engine/actions/CCMoveBy.h"

Ref<CCMoveBy> CCMoveBy::actionWithDuration_position(ccTime duration, CGPoint offset)
{
    Ref<CCMoveBy> action = makeRef<CCMoveBy>();
    action->initWithDuration_position(duration, offset);
    return action;
}

void CCMoveBy::initWithDuration_position(ccTime duration, CGPoint offset)
{
    initWithDuration(duration);
    m_delta = offset;
}

Ref<CCAction> CCMoveBy::copyWithZone() const
{
    return actionWithDuration_position(m_duration, m_delta);
}

void CCMoveBy::startWithTarget(CCNode* target)
{
    // Saved because CCMoveTo's start replaces m_delta with end minus start; without the restore
    // the node would head for m_endPosition.
    CGPoint offset = m_delta;
    CCMoveTo::startWithTarget(target); // reads the start position (and overwrites the offset)
    m_delta = offset;
}

Ref<CCFiniteTimeAction> CCMoveBy::reverse() const
{
    return actionWithDuration_position(m_duration, ccp(-m_delta.x, -m_delta.y));
}
