/*
 * Routes the call through a replaceable function pointer, which receives the object, selector,
 * node and raw data.
 */
#include "view/engine/actions/CCCallFuncND.h"

namespace {

void invokeSelector(platform::Object& target, CCCallFuncND::Selector selector, CCNode* node, void* data)
{
    selector.invoke(target, node, data);
}

} // namespace

Ref<CCCallFuncND> CCCallFuncND::actionWithTarget_selector_data(platform::Object* target, Selector selector, void* data)
{
    Ref<CCCallFuncND> action = makeRef<CCCallFuncND>();
    action->initWithTarget_selector_data(target, selector, data);
    return action;
}

void CCCallFuncND::initWithTarget_selector_data(platform::Object* target, Selector selector, void* data)
{
    m_targetCallback = Ref<platform::Object>(target);
    m_selector = selector;
    // Copies carry the same pointer, so what it points to must outlive them too if the callback
    // reads it.
    m_data = data;
    m_callbackMethod = invokeSelector;
}

Ref<CCAction> CCCallFuncND::copyWithZone() const
{
    Ref<CCCallFuncND> copy = actionWithTarget_selector_data(m_targetCallback.get(), m_selector, m_data);
    // The factory has just installed invokeSelector, so a method set by setCallbackMethod must be
    // carried over here.
    copy->setCallbackMethod(m_callbackMethod);
    return copy;
}

void CCCallFuncND::execute()
{
    if (Ref<platform::Object> callee = m_targetCallback; callee && m_selector && m_callbackMethod)
        m_callbackMethod(*callee, m_selector, m_target, m_data);
}
