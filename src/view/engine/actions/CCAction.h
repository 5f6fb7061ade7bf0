#pragma once

// The root of the action tree. An action is built with its parameters, tied to
// a node by `startWithTarget`, stepped once per frame by the action manager
// until `isDone`, and then told `stop`. A built action can be copied; the copy
// starts fresh. Actions never own their target: the node owns its running
// actions through the action manager.

#include "platform/foundation/Object.h"
#include "view/engine/support/ccTypes.h"

#include <cstdint>
#include <string>

class CCNode;

// The tag of an action that has none.
inline constexpr int32_t kCCActionTagInvalid = -1;

class CCAction : public platform::Object {
public:
    // Creation
    CCAction() = default;
    static Ref<CCAction> action() { return makeRef<CCAction>(); }
    virtual void init();
    // A new, unstarted action of the receiver's class with the receiver's parameters.
    virtual Ref<CCAction> copyWithZone() const;
    std::string description() const override;

    // The contract the action manager drives
    virtual void startWithTarget(CCNode* target);
    virtual void stop();
    virtual bool isDone() const { return true; }
    // Called once per frame with the frame's delta time in seconds.
    virtual void step(ccTime dt);
    // Progress from 0 (start) to 1 (end); eased actions may pass values outside.
    virtual void update(ccTime t);

    // Properties
    CCNode* target() const { return m_target; }
    CCNode* originalTarget() const { return m_originalTarget; }
    int32_t tag() const { return m_tag; }
    void setTag(int32_t tag) { m_tag = tag; }

protected:
    CCNode* m_originalTarget = nullptr; // the node it was started on; found by the manager through it
    CCNode* m_target = nullptr; // the node it acts on; cleared by stop
    int32_t m_tag = kCCActionTagInvalid;
};

// Copies an action keeping its static type (every copy is of the receiver's class).
template <typename T> Ref<T> ccCopyAction(const T& action)
{
    return staticRefCast<T>(action.copyWithZone());
}
