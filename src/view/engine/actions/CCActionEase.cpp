/*
 * Wraps an interval action and forwards start, stop and progress to it, so a subclass can bend the
 * progress by overriding update.
 */
#include "view/engine/actions/CCActionEase.h"

#include "platform/foundation/Assert.h"

Ref<CCActionEase> CCActionEase::actionWithAction(const Ref<CCActionInterval>& action)
{
    Ref<CCActionEase> ease = makeRef<CCActionEase>();
    ease->initWithAction(action);
    return ease;
}

void CCActionEase::initWithAction(const Ref<CCActionInterval>& action)
{
    QV_ASSERT(action, "Ease: arguments must be non-nil");
    // Taking the inner action's duration makes both span the same time.
    initWithDuration(action->duration());
    m_other = action;
}

// Builds a plain CCActionEase around a copied inner action, so a subclass needs its own override
// to keep its class.
Ref<CCAction> CCActionEase::copyWithZone() const
{
    return actionWithAction(ccCopyAction(*m_other));
}

void CCActionEase::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_other->startWithTarget(m_target);
}

void CCActionEase::stop()
{
    m_other->stop();
    CCActionInterval::stop();
}

void CCActionEase::update(ccTime t)
{
    m_other->update(t);
}

Ref<CCFiniteTimeAction> CCActionEase::reverse() const
{
    return actionWithAction(ccReverseAction(*m_other));
}
