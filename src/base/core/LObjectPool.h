#pragma once

// Idle objects kept for reuse, by reuse key (the pet avatars keep their rig sprites
// here). The pool owns what it holds; a memory warning empties it. Main thread only.

#include "platform/foundation/Notification.h"
#include "platform/foundation/Object.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class LObjectPool : public platform::Object {
public:
    // The platform's memory-warning notification (any sender).
    static constexpr const char* kMemoryWarningNotification = platform::ApplicationDidReceiveMemoryWarningNotification;

    // Registers for the memory warning; unregisters when it goes away.
    LObjectPool();
    ~LObjectPool() override;

    // The most recently added idle object of the key, taken out of the pool; none when
    // the key has none.
    Ref<platform::Object> dequeueObjectForReuseWithKey(std::string_view key);
    void addObjectForReuse_withKey(Ref<platform::Object> object, std::string_view key);
    void reset();
    void didReceiveMemoryWarning();

    // Idle objects under the key (all keys when empty).
    size_t idleObjectCount(std::string_view key = {}) const;

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };
    std::unordered_map<std::string, std::vector<Ref<platform::Object>>, KeyHash, std::equal_to<>> m_idleObjects;
};
