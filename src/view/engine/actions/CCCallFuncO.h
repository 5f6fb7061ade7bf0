#pragma once

// Calls an operation of an object with an argument object; the action keeps
// both alive.
//
//   CCCallFuncO::actionWithTarget_selector_object(shop, CC_SELECTOR(Shop::sold), item);
//   // void Shop::sold(platform::Object*)

#include "view/engine/actions/CCCallFunc.h"

class CCCallFuncO : public CCCallFunc {
public:
    using Selector = CCSelector<platform::Object*>;

    static Ref<CCCallFuncO> actionWithTarget_selector_object(
        platform::Object* target, Selector selector, platform::Object* object);
    void initWithTarget_selector_object(platform::Object* target, Selector selector, platform::Object* object);
    Ref<CCAction> copyWithZone() const override;
    void execute() override;

    platform::Object* object() const { return m_object.get(); }
    void setObject(platform::Object* object) { m_object = Ref<platform::Object>(object); }

protected:
    const char* selectorName() const override { return m_selector.name; }

private:
    Selector m_selector; // hides the base's no-argument selector
    Ref<platform::Object> m_object;
};
