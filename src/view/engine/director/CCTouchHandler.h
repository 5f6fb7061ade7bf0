#pragma once

// A delegate registered with the touch dispatcher, with its priority (lower values are
// served first) and the bits of the callbacks it implements. The handler does not keep
// its delegate alive: a delegate that goes away without unregistering is simply never
// called again, and the dispatcher drops its handler.

#include "platform/foundation/Object.h"

#include <cstdint>

class CCTouchHandler : public platform::Object {
public:
    // Delegate.
    Ref<platform::Object> delegate() const { return m_delegate.lock(); }
    bool hasDelegate(const platform::Object* object) const;
    bool isDelegateGone() const { return m_delegate.expired(); }

    // Order and callbacks.
    int32_t priority() const { return m_priority; }
    void setPriority(int32_t priority) { m_priority = priority; }
    int32_t enabledSelectors() const { return m_enabledSelectors; }
    void setEnabledSelectors(int32_t bits) { m_enabledSelectors = bits; }

    std::string description() const override;

protected:
    CCTouchHandler(platform::Object& delegate, int32_t priority);

private:
    Weak<platform::Object> m_delegate;
    int32_t m_priority;
    int32_t m_enabledSelectors = 0;
};

// sortByPriority: -1 when a comes first, 1 when b does, 0 for equal priorities.
int sortByPriority(const CCTouchHandler& a, const CCTouchHandler& b);
