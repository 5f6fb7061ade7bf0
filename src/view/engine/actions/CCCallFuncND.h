#pragma once

// Calls an operation of an object with the action's target node and a pointer
// the action neither owns nor reads.
//
//   CCCallFuncND::actionWithTarget_selector_data(hut, CC_SELECTOR(Hut::landed), &slot);
//   // void Hut::landed(CCNode*, void*)

#include "view/engine/actions/CCCallFuncN.h"

class CCCallFuncND : public CCCallFuncN {
public:
    using Selector = CCSelector<CCNode*, void*>;
    // How the call is made; resolved when the action is built.
    using CallbackMethod = void (*)(platform::Object& target, Selector selector, CCNode* node, void* data);

    static Ref<CCCallFuncND> actionWithTarget_selector_data(platform::Object* target, Selector selector, void* data);
    void initWithTarget_selector_data(platform::Object* target, Selector selector, void* data);
    Ref<CCAction> copyWithZone() const override;
    void execute() override;

    CallbackMethod callbackMethod() const { return m_callbackMethod; }
    void setCallbackMethod(CallbackMethod method) { m_callbackMethod = method; }

protected:
    const char* selectorName() const override { return m_selector.name; }

private:
    Selector m_selector; // hides the base's selector
    void* m_data = nullptr;
    CallbackMethod m_callbackMethod = nullptr;
};
