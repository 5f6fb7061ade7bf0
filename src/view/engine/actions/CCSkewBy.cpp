/*
 * Skews a node by a relative amount, using the skew-to action's start and update. The requested
 * change has its own fields because start overwrites the end angles, and copies and the reverse
 * are built from those fields.
 */
#include "view/engine/actions/CCSkewBy.h"

Ref<CCSkewBy> CCSkewBy::actionWithDuration_skewX_skewY(ccTime duration, float deltaSkewX, float deltaSkewY)
{
    Ref<CCSkewBy> action = makeRef<CCSkewBy>();
    action->initWithDuration_skewX_skewY(duration, deltaSkewX, deltaSkewY);
    return action;
}

void CCSkewBy::initWithDuration_skewX_skewY(ccTime duration, float deltaSkewX, float deltaSkewY)
{
    CCSkewTo::initWithDuration_skewX_skewY(duration, deltaSkewX, deltaSkewY);
    m_skewX = deltaSkewX;
    m_skewY = deltaSkewY;
}

Ref<CCAction> CCSkewBy::copyWithZone() const
{
    return actionWithDuration_skewX_skewY(m_duration, m_skewX, m_skewY);
}

void CCSkewBy::startWithTarget(CCNode* target)
{
    CCSkewTo::startWithTarget(target);
    // Replaces the short-way change from the base start, so a change of 270 degrees is played as
    // 270 and not as -90.
    m_deltaX = m_skewX;
    m_deltaY = m_skewY;
    m_endSkewX = m_startSkewX + m_deltaX;
    m_endSkewY = m_startSkewY + m_deltaY;
}

Ref<CCFiniteTimeAction> CCSkewBy::reverse() const
{
    return actionWithDuration_skewX_skewY(m_duration, -m_skewX, -m_skewY);
}
