/*
 * Calls a selector on a stored target with one stored object as its argument, each time it is
 * executed. Copies share the same target and argument.
 */
#include "engine/actions/CCCallFuncO.h"

Ref<CCCallFuncO> CCCallFuncO::actionWithTarget_selector_object(
    platform::Object* target, Selector selector, platform::Object* object)
{
    Ref<CCCallFuncO> action = makeRef<CCCallFuncO>();
    action->initWithTarget_selector_object(target, selector, object);
    return action;
}

void CCCallFuncO::initWithTarget_selector_object(platform::Object* target, Selector selector, platform::Object* object)
{
    targetCallback_ = Ref<platform::Object>(target);
    selector_ = selector;
    object_ = Ref<platform::Object>(object);
}

Ref<CCAction> CCCallFuncO::copyWithZone() const
{
    return actionWithTarget_selector_object(targetCallback_.get(), selector_, object_.get());
}

void CCCallFuncO::execute()
{
    Ref<platform::Object> argument = object_; // the call may replace it
    // The local reference keeps the callee alive through the call; a null target or empty selector
    // makes this a no-op.
    if (Ref<platform::Object> callee = targetCallback_; callee && selector_)
        selector_.invoke(*callee, argument.get());
}
