/*
 * Wraps an interval action and feeds it scaled time. The inner action keeps its own duration and
 * elapsed time; the wrapper adds the factor and passes start, step and stop on to it.
 */
#include "view/engine/actions/CCSpeed.h"

#include "platform/foundation/Assert.h"

Ref<CCSpeed> CCSpeed::actionWithAction_speed(const Ref<CCActionInterval>& action, float speed)
{
    Ref<CCSpeed> result = makeRef<CCSpeed>();
    result->initWithAction_speed(action, speed);
    return result;
}

void CCSpeed::initWithAction_speed(const Ref<CCActionInterval>& action, float speed)
{
    QV_ASSERT(action, "Speed: action must be non-nil");
    m_innerAction = action;
    m_speed = speed;
}

Ref<CCAction> CCSpeed::copyWithZone() const
{
    // The inner action is copied as well, since it carries running state that two wrappers must
    // not share.
    return actionWithAction_speed(ccCopyAction(*m_innerAction), m_speed);
}

void CCSpeed::startWithTarget(CCNode* target)
{
    CCAction::startWithTarget(target);
    m_innerAction->startWithTarget(target);
}

void CCSpeed::stop()
{
    // Stops in the reverse of the start order.
    m_innerAction->stop();
    CCAction::stop();
}

void CCSpeed::step(ccTime dt)
{
    // At speed 2 a dt of 0.1 moves the inner action on by 0.2; at 0 it gets no time.
    m_innerAction->step(dt * m_speed);
}

Ref<CCSpeed> CCSpeed::reverse() const
{
    return actionWithAction_speed(ccReverseAction(*m_innerAction), m_speed);
}
