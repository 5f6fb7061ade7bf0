/*
 * Hands the action's target node to the selector, relying on the base's start step to reach this
 * execute.
 */
#include "view/engine/actions/CCCallFuncN.h"

Ref<CCCallFuncN> CCCallFuncN::actionWithTarget_selector(platform::Object* target, CCSelector<CCNode*> selector)
{
    Ref<CCCallFuncN> action = makeRef<CCCallFuncN>();
    action->initWithTarget_selector(target, selector);
    return action;
}

void CCCallFuncN::initWithTarget_selector(platform::Object* target, CCSelector<CCNode*> selector)
{
    // Fills the inherited callback object directly; the base's own selector is left untouched, and
    // execute here reads the one this class declares.
    m_targetCallback = Ref<platform::Object>(target);
    m_selector = selector;
}

Ref<CCAction> CCCallFuncN::copyWithZone() const
{
    return actionWithTarget_selector(m_targetCallback.get(), m_selector);
}

void CCCallFuncN::execute()
{
    if (Ref<platform::Object> callee = m_targetCallback; callee && m_selector)
        m_selector.invoke(*callee, m_target);
}
