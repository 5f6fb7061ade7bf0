#pragma once

// Animates any named float property of its target between two values, for
// properties no dedicated action drives. It writes `to - delta * (1 - t)`, so
// progress 1 writes exactly `to`. The property is set by name through the
// class runtime (a float Value handed to setValueForKey); a key the target's
// class does not declare is simply not written.

#include "view/engine/actions/CCActionInterval.h"

#include <string>

class CCActionTween : public CCActionInterval {
public:
    static Ref<CCActionTween> actionWithDuration_key_from_to(
        ccTime duration, const std::string& key, float from, float to);
    void initWithDuration_key_from_to(ccTime duration, const std::string& key, float from, float to);
    // Carries the key and both values.
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    // The same key from `to` back to `from`.
    Ref<CCFiniteTimeAction> reverse() const override;

    const std::string& key() const { return m_key; }

private:
    std::string m_key;
    float m_from = 0;
    float m_to = 0;
    float m_delta = 0;
};
