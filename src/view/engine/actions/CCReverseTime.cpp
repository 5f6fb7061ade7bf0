/*
 * Wraps another action and hands it mirrored time, so at t = 0.25 the inner action is shown its
 * state at 0.75. Start and stop are passed on to the inner action, which init must have set before
 * either is called.
 */
#include "view/engine/actions/CCReverseTime.h"

#include "platform/foundation/Assert.h"

Ref<CCReverseTime> CCReverseTime::actionWithAction(const Ref<CCFiniteTimeAction>& action)
{
    Ref<CCReverseTime> result = makeRef<CCReverseTime>();
    result->initWithAction(action);
    return result;
}

void CCReverseTime::initWithAction(const Ref<CCFiniteTimeAction>& action)
{
    QV_ASSERT(action, "CCReverseTime: action should not be nil");
    QV_ASSERT(action != m_other, "CCReverseTime: re-init doesn't support using the same arguments");
    initWithDuration(action->duration());
    m_other = action;
}

Ref<CCAction> CCReverseTime::copyWithZone() const
{
    return actionWithAction(ccCopyAction(*m_other));
}

void CCReverseTime::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_other->startWithTarget(target);
}

void CCReverseTime::stop()
{
    // The inner action is stopped before the base class, the opposite of the order at start.
    m_other->stop();
    CCActionInterval::stop();
}

void CCReverseTime::update(ccTime t)
{
    m_other->update(1 - t);
}

Ref<CCFiniteTimeAction> CCReverseTime::reverse() const
{
    return ccCopyAction(*m_other);
}
