/*
 * Stores the rate beside the wrapped action and rebuilds both when copying or reversing.
 */
#include "view/engine/actions/CCEaseRateAction.h"

Ref<CCEaseRateAction> CCEaseRateAction::actionWithAction_rate(const Ref<CCActionInterval>& action, float rate)
{
    Ref<CCEaseRateAction> ease = makeRef<CCEaseRateAction>();
    ease->initWithAction_rate(action, rate);
    return ease;
}

void CCEaseRateAction::initWithAction_rate(const Ref<CCActionInterval>& action, float rate)
{
    initWithAction(action);
    m_rate = rate;
}

Ref<CCAction> CCEaseRateAction::copyWithZone() const
{
    return actionWithAction_rate(ccCopyAction(*m_other), m_rate);
}

Ref<CCFiniteTimeAction> CCEaseRateAction::reverse() const
{
    // Builds a plain CCEaseRateAction, so a subclass must override this to keep its own curve. The
    // rate must not be zero.
    return actionWithAction_rate(ccReverseAction(*m_other), 1 / m_rate);
}
