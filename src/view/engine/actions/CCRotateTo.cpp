/*
 * Turns a node to an absolute angle. Start folds the current rotation into one turn and works out
 * a signed difference; updates then interpolate from the folded start.
 */
#include "view/engine/actions/CCRotateTo.h"

#include "view/engine/nodes/CCNode.h"

#include <cmath>

Ref<CCRotateTo> CCRotateTo::actionWithDuration_angle(ccTime duration, float angle)
{
    Ref<CCRotateTo> action = makeRef<CCRotateTo>();
    action->initWithDuration_angle(duration, angle);
    return action;
}

void CCRotateTo::initWithDuration_angle(ccTime duration, float angle)
{
    initWithDuration(duration);
    m_dstAngle = angle;
}

Ref<CCAction> CCRotateTo::copyWithZone() const
{
    return actionWithDuration_angle(m_duration, m_dstAngle);
}

void CCRotateTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_startAngle = target->rotation();
    // The sign is kept: 370 becomes 10 and -370 becomes -10.
    m_startAngle = m_startAngle > 0 ? std::fmod(m_startAngle, 360.0f) : std::fmod(m_startAngle, -360.0f);
    m_diffAngle = m_dstAngle - m_startAngle;
    // From 350 to 10 the difference of -340 becomes 20, so the node ends at 370, not at 10.
    if (m_diffAngle > 180)
        m_diffAngle -= 360;
    if (m_diffAngle < -180)
        m_diffAngle += 360;
}

void CCRotateTo::update(ccTime t)
{
    m_target->setRotation(m_startAngle + m_diffAngle * t);
}
