/*
 * Carries the period shared by the elastic curves and hands it on to copies; the oscillation
 * itself is computed by the subclasses.
 */
#include "view/engine/actions/CCEaseElastic.h"

#include "platform/foundation/Assert.h"

Ref<CCEaseElastic> CCEaseElastic::actionWithAction(const Ref<CCActionInterval>& action)
{
    return actionWithAction_period(action, 0.3f);
}

Ref<CCEaseElastic> CCEaseElastic::actionWithAction_period(const Ref<CCActionInterval>& action, float period)
{
    Ref<CCEaseElastic> ease = makeRef<CCEaseElastic>();
    ease->initWithAction_period(action, period);
    return ease;
}

void CCEaseElastic::initWithAction(const Ref<CCActionInterval>& action)
{
    initWithAction_period(action, 0.3f);
}

void CCEaseElastic::initWithAction_period(const Ref<CCActionInterval>& action, float period)
{
    // The class name is needed: an unqualified call would pick this class's initWithAction, which
    // calls back here without end.
    CCActionEase::initWithAction(action);
    m_period = period;
}

Ref<CCAction> CCEaseElastic::copyWithZone() const
{
    return actionWithAction_period(ccCopyAction(*m_other), m_period);
}

Ref<CCFiniteTimeAction> CCEaseElastic::reverse() const
{
    QV_ASSERT(false, "Override me");
    // Reached if the assertion does not stop the program, so the caller then gets null.
    return nullptr;
}
