/*
 * Drives a CCProgressTimer's percentage linearly between two values. Both are known from creation,
 * so nothing is read from the timer at the start, and the reverse just swaps them.
 */
#include "view/engine/actions/CCProgressFromTo.h"

#include "platform/foundation/Assert.h"
#include "view/engine/sprites/CCProgressTimer.h"

Ref<CCProgressFromTo> CCProgressFromTo::actionWithDuration_from_to(
    ccTime duration, float fromPercentage, float toPercentage)
{
    Ref<CCProgressFromTo> action = makeRef<CCProgressFromTo>();
    action->initWithDuration_from_to(duration, fromPercentage, toPercentage);
    return action;
}

void CCProgressFromTo::initWithDuration_from_to(ccTime duration, float fromPercentage, float toPercentage)
{
    initWithDuration(duration);
    m_from = fromPercentage;
    m_to = toPercentage;
}

Ref<CCAction> CCProgressFromTo::copyWithZone() const
{
    return actionWithDuration_from_to(m_duration, m_from, m_to);
}

Ref<CCFiniteTimeAction> CCProgressFromTo::reverse() const
{
    return actionWithDuration_from_to(m_duration, m_to, m_from);
}

void CCProgressFromTo::startWithTarget(CCNode* target)
{
    // update uses an unchecked static_cast, so the target's type has to be settled by this point.
    QV_ASSERT(dynamic_cast<CCProgressTimer*>(target), "CCProgressFromTo runs on a CCProgressTimer");
    CCActionInterval::startWithTarget(target);
}

void CCProgressFromTo::update(ccTime t)
{
    // From 20 to 80, t = 0.5 sets 50; t is not clamped here.
    static_cast<CCProgressTimer*>(m_target)->setPercentage(m_from + (m_to - m_from) * t);
}
