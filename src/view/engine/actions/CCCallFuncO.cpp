/*
 * Invokes a selector with one stored argument object, holding local references to both objects
 * during the call.
 */
#include "view/engine/actions/CCCallFuncO.h"

Ref<CCCallFuncO> CCCallFuncO::actionWithTarget_selector_object(
    platform::Object* target, Selector selector, platform::Object* object)
{
    Ref<CCCallFuncO> action = makeRef<CCCallFuncO>();
    action->initWithTarget_selector_object(target, selector, object);
    return action;
}

void CCCallFuncO::initWithTarget_selector_object(platform::Object* target, Selector selector, platform::Object* object)
{
    m_targetCallback = Ref<platform::Object>(target);
    m_selector = selector;
    m_object = Ref<platform::Object>(object);
}

Ref<CCAction> CCCallFuncO::copyWithZone() const
{
    // The copy shares the callback object and the argument with this action.
    return actionWithTarget_selector_object(m_targetCallback.get(), m_selector, m_object.get());
}

// A null callback object or an unset selector skips the call, while a null argument is still
// passed on.
void CCCallFuncO::execute()
{
    Ref<platform::Object> argument = m_object; // the call may replace it
    if (Ref<platform::Object> callee = m_targetCallback; callee && m_selector)
        m_selector.invoke(*callee, argument.get());
}
