/*
 * Interpolates a node's x and y scale from what they are at start to fixed end values. Start reads
 * the node's scales and works out the change, and each update computes the scale from those two,
 * so start must come before update.
 */
#include "view/engine/actions/CCScaleTo.h"

#include "view/engine/nodes/CCNode.h"

Ref<CCScaleTo> CCScaleTo::actionWithDuration_scale(ccTime duration, float scale)
{
    return actionWithDuration_scaleX_scaleY(duration, scale, scale);
}

Ref<CCScaleTo> CCScaleTo::actionWithDuration_scaleX_scaleY(ccTime duration, float scaleX, float scaleY)
{
    Ref<CCScaleTo> action = makeRef<CCScaleTo>();
    action->initWithDuration_scaleX_scaleY(duration, scaleX, scaleY);
    return action;
}

void CCScaleTo::initWithDuration_scale(ccTime duration, float scale)
{
    initWithDuration_scaleX_scaleY(duration, scale, scale);
}

void CCScaleTo::initWithDuration_scaleX_scaleY(ccTime duration, float scaleX, float scaleY)
{
    initWithDuration(duration);
    m_endScaleX = scaleX;
    m_endScaleY = scaleY;
}

Ref<CCAction> CCScaleTo::copyWithZone() const
{
    // Only the end scales are carried over; the copy reads its own start scales when it is
    // started.
    return actionWithDuration_scaleX_scaleY(m_duration, m_endScaleX, m_endScaleY);
}

void CCScaleTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_startScaleX = target->scaleX();
    m_startScaleY = target->scaleY();
    // From 1 to 3 the change is 2, so t = 0.5 sets a scale of 2.
    m_deltaX = m_endScaleX - m_startScaleX;
    m_deltaY = m_endScaleY - m_startScaleY;
}

void CCScaleTo::update(ccTime t)
{
    m_target->setScaleX(m_startScaleX + m_deltaX * t);
    m_target->setScaleY(m_startScaleY + m_deltaY * t);
}
