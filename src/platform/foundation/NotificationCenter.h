#pragma once

// Named events inside the process. Posting is synchronous, on the posting thread, in
// the order observers registered. Observers are (weak target, member function) pairs
// or blocks; either may filter by name and by sender. During a post, observers may add
// or remove observers (their own or others'): a removed observer that was not yet
// called is not called, an added one is first called by the next post. An observer
// whose target has gone away is dropped, never called. Registration is thread-safe;
// observers are never called under the centre's lock.
//
//   center.addObserver_selector_name_object(*this, &Hud::playerChanged, "qv_player_changed", nullptr);
//   center.postNotificationName_object_userInfo("qv_player_changed", player, {});

#include "platform/foundation/Notification.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/TargetAction.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class NotificationCenter final : public Object {
public:
    NotificationCenter() = default;

    // The process-wide centre, made on first use.
    static NotificationCenter& defaultCenter();
    // Tests: removes every observer of the default centre.
    static void reset();

    // Observers. An empty name matches every name; a null sender matches every sender.
    // `method` is void(Notification&) or void() of the observer (or of a base).
    template <typename T, typename C, typename M>
    void addObserver_selector_name_object(T& observer, M C::*method, std::string_view name, const Object* sender)
    {
        addEntry(TargetAction<Notification&>(observer, method), {}, {}, name, sender);
    }
    // Returns the token that stands for the observer; pass it to removeObserver. The
    // centre keeps the registration (and the block) until then.
    Ref<Object> addObserverForName_object_usingBlock(
        std::string_view name, const Object* sender, std::function<void(Notification&)> block);

    // Every registration of the observer (or token).
    void removeObserver(const Object& observer);
    // The observer's registrations for this name and sender; an empty name or null
    // sender here matches registrations of any name or sender.
    void removeObserver_name_object(const Object& observer, std::string_view name, const Object* sender);

    // Posting
    void postNotification(Notification& notification);
    void postNotificationName_object(std::string_view name, Ref<Object> sender);
    void postNotificationName_object_userInfo(std::string_view name, Ref<Object> sender, Value userInfo);

    // Live registrations (dead targets not counted).
    size_t observerCount() const;
    void removeAllObservers();

private:
    struct Entry {
        TargetAction<Notification&> action;
        std::function<void(Notification&)> block;
        Ref<Object> token; // block observers: identity the caller removes by
        std::string name; // empty: any
        Weak<Object> sender;
        bool anySender = true;
        bool removed = false; // guarded by the centre's mutex

        const Object* observerAddress() const;
        bool matches(const Notification& notification) const;
    };

    void addEntry(TargetAction<Notification&> action, std::function<void(Notification&)> block, Ref<Object> token,
        std::string_view name, const Object* sender);
    bool isRemoved(const Entry& entry) const;
    void drop(const std::shared_ptr<Entry>& entry);

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

} // namespace platform
