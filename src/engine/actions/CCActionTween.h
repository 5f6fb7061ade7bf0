#pragma once

// Animates any named float property of its target between two values, for
// properties no dedicated action drives. It writes `to - delta * (1 - t)`, so
// progress 1 writes exactly `to`. The property is set by name through the
// key-value setter (the class runtime's set-value-for-key); a key the target
// does not have is that setter's concern, not the tween's.

#include "engine/actions/CCActionInterval.h"

#include <functional>
#include <string>

class CCActionTween : public CCActionInterval {
public:
    // Sets the named float property of an object; false when it has no such writable property.
    using KeyValueSetter = std::function<bool(platform::Object& target, const std::string& key, float value)>;
    // Installed at start-up by the class runtime; tests may install their own.
    static void setKeyValueSetter(KeyValueSetter setter);

    static Ref<CCActionTween> actionWithDuration_key_from_to(
        ccTime duration, const std::string& key, float from, float to);
    void initWithDuration_key_from_to(ccTime duration, const std::string& key, float from, float to);
    // Carries the key and both values.
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    // The same key from `to` back to `from`.
    Ref<CCFiniteTimeAction> reverse() const override;

    const std::string& key() const { return key_; }

private:
    std::string key_;
    float from_ = 0;
    float to_ = 0;
    float delta_ = 0;
};
