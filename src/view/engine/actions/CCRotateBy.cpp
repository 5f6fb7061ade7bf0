/*
 * Turns a node by a relative angle. The rotation is read once at start, and each update sets a
 * value worked out from it instead of adding to the current one, so skipped frames don't change
 * the result.
 */
#include "view/engine/actions/CCRotateBy.h"

#include "view/engine/nodes/CCNode.h"

Ref<CCRotateBy> CCRotateBy::actionWithDuration_angle(ccTime duration, float angle)
{
    Ref<CCRotateBy> action = makeRef<CCRotateBy>();
    action->initWithDuration_angle(duration, angle);
    return action;
}

void CCRotateBy::initWithDuration_angle(ccTime duration, float angle)
{
    initWithDuration(duration);
    m_angle = angle;
}

Ref<CCAction> CCRotateBy::copyWithZone() const
{
    return actionWithDuration_angle(m_duration, m_angle);
}

void CCRotateBy::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_startAngle = target->rotation();
}

void CCRotateBy::update(ccTime t)
{
    // From 30 degrees with an angle of 90, t = 0.5 sets 75.
    m_target->setRotation(m_startAngle + m_angle * t);
}

Ref<CCFiniteTimeAction> CCRotateBy::reverse() const
{
    return actionWithDuration_angle(m_duration, -m_angle);
}
