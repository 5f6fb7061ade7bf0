/*
 * Calls a selector with the node and a raw data pointer, going through a replaceable function
 * pointer that init sets to invokeSelector.
 */
#include "engine/actions/CCCallFuncND.h"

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
    targetCallback_ = Ref<platform::Object>(target);
    selector_ = selector;
    // Only the pointer is stored, and copies share it, so the data must outlive them.
    data_ = data;
    callbackMethod_ = invokeSelector;
}

Ref<CCAction> CCCallFuncND::copyWithZone() const
{
    Ref<CCCallFuncND> copy = actionWithTarget_selector_data(targetCallback_.get(), selector_, data_);
    // Init has just installed the default in the copy, so a custom callback method must be set
    // again afterwards.
    copy->setCallbackMethod(callbackMethod_);
    return copy;
}

void CCCallFuncND::execute()
{
    if (Ref<platform::Object> callee = targetCallback_; callee && selector_ && callbackMethod_)
        callbackMethod_(*callee, selector_, target_, data_);
}
