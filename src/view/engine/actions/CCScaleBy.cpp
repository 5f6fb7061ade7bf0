/*
 * Scales a node relative to its scale at start, on top of the scale-to action. The inherited end
 * scales hold factors here, not final values, and the inherited update applies the deltas set at
 * start.
 */
#include "view/engine/actions/CCScaleBy.h"

Ref<CCScaleBy> CCScaleBy::actionWithDuration_scale(ccTime duration, float scale)
{
    return actionWithDuration_scaleX_scaleY(duration, scale, scale);
}

Ref<CCScaleBy> CCScaleBy::actionWithDuration_scaleX_scaleY(ccTime duration, float scaleX, float scaleY)
{
    Ref<CCScaleBy> action = makeRef<CCScaleBy>();
    action->initWithDuration_scaleX_scaleY(duration, scaleX, scaleY);
    return action;
}

Ref<CCAction> CCScaleBy::copyWithZone() const
{
    return actionWithDuration_scaleX_scaleY(m_duration, m_endScaleX, m_endScaleY);
}

void CCScaleBy::startWithTarget(CCNode* target)
{
    CCScaleTo::startWithTarget(target);
    // Replaces the deltas from the base start, which must run first to read the start scales. A
    // start of 2 with a factor of 3 gives 4, ending at 6.
    m_deltaX = m_startScaleX * m_endScaleX - m_startScaleX;
    m_deltaY = m_startScaleY * m_endScaleY - m_startScaleY;
}

Ref<CCFiniteTimeAction> CCScaleBy::reverse() const
{
    return actionWithDuration_scaleX_scaleY(m_duration, 1 / m_endScaleX, 1 / m_endScaleY);
}
