/*
 * Calls a selector on a stored object and passes it the node the action runs on.
 */
#include "engine/actions/CCCallFuncN.h"

Ref<CCCallFuncN> CCCallFuncN::actionWithTarget_selector(platform::Object* target, CCSelector<CCNode*> selector)
{
    Ref<CCCallFuncN> action = makeRef<CCCallFuncN>();
    action->initWithTarget_selector(target, selector);
    return action;
}

void CCCallFuncN::initWithTarget_selector(platform::Object* target, CCSelector<CCNode*> selector)
{
    targetCallback_ = Ref<platform::Object>(target);
    selector_ = selector;
}

Ref<CCAction> CCCallFuncN::copyWithZone() const
{
    return actionWithTarget_selector(targetCallback_.get(), selector_);
}

void CCCallFuncN::execute()
{
    // The local Ref holds the callee during the call, even if the callback replaces
    // targetCallback_. A null callee or empty selector does nothing.
    if (Ref<platform::Object> callee = targetCallback_; callee && selector_)
        selector_.invoke(*callee, target_);
}
