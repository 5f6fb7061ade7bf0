#pragma once

// Calls an operation of an object when the action starts (inside a sequence:
// when the sequence reaches it). The object is kept alive by the action.
//
//   CCCallFunc::actionWithTarget_selector(hut, CC_SELECTOR(Hut::opened));   // void Hut::opened()

#include "view/engine/actions/CCActionInstant.h"
#include "view/engine/nodes/CCSelector.h"

class CCCallFunc : public CCActionInstant {
public:
    static Ref<CCCallFunc> actionWithTarget_selector(platform::Object* target, CCSelector<> selector);
    void initWithTarget_selector(platform::Object* target, CCSelector<> selector);
    Ref<CCAction> copyWithZone() const override;
    std::string description() const override;

    void startWithTarget(CCNode* target) override;
    virtual void execute();

    platform::Object* targetCallback() const { return m_targetCallback.get(); }
    void setTargetCallback(platform::Object* target) { m_targetCallback = Ref<platform::Object>(target); }

protected:
    // The callback's name for descriptions (the subclasses' operations take
    // arguments, so each keeps its own typed selector).
    virtual const char* selectorName() const { return m_selector.name; }

    Ref<platform::Object> m_targetCallback;
    CCSelector<> m_selector;
};
