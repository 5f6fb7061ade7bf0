#pragma once

// Calls an operation of an object with the action's target node.
//
//   CCCallFuncN::actionWithTarget_selector(hut, CC_SELECTOR(Hut::landed));   // void Hut::landed(CCNode*)

#include "view/engine/actions/CCCallFunc.h"

class CCCallFuncN : public CCCallFunc {
public:
    static Ref<CCCallFuncN> actionWithTarget_selector(platform::Object* target, CCSelector<CCNode*> selector);
    void initWithTarget_selector(platform::Object* target, CCSelector<CCNode*> selector);
    Ref<CCAction> copyWithZone() const override;
    void execute() override;

protected:
    const char* selectorName() const override { return m_selector.name; }

private:
    CCSelector<CCNode*> m_selector; // hides the base's no-argument selector
};
