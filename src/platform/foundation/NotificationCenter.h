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

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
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
    struct Entry;
    using EntryList = std::list<std::shared_ptr<Entry>>;
    // A name and the registrations for it, as m_byName holds them (in place while any is left).
    using NameList = std::pair<const std::string, EntryList>;

    struct Entry {
        TargetAction<Notification&> action;
        std::function<void(Notification&)> block;
        Ref<Object> token; // block observers: identity the caller removes by
        Weak<Object> sender;
        bool anySender = true;
        // Guarded by the centre's mutex.
        bool removed = false;
        uint64_t order = 0; // registration order, across names
        // Its name's list (whose key is the name it listens for, "" = any) and its place
        // there; read only while registered.
        NameList* list = nullptr;
        EntryList::iterator position;

        const std::string& name() const { return list->first; }

        const Object* observerAddress() const;
        bool matches(const Notification& notification) const;
        bool targetGone() const { return action && action.expired(); }
    };

    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };

    void addEntry(TargetAction<Notification&> action, std::function<void(Notification&)> block, Ref<Object> token,
        std::string_view name, const Object* sender);
    bool isRemoved(const Entry& entry) const;
    void drop(const std::shared_ptr<Entry>& entry);
    // Under the lock: takes the entry out of both indexes; returns it so the
    // caller can destroy its block outside the lock.
    std::shared_ptr<Entry> unlink(Entry& entry);
    // The same once it is out of m_byObserver.
    std::shared_ptr<Entry> unlinkFromName(Entry& entry);
    void sweepGoneTargets(std::vector<std::shared_ptr<Entry>>& removed);

    // Registrations by the name they listen for ("" = any), each list in
    // registration order, and by observer, so that adding, removing and posting
    // never walk the observers of other names or other objects.
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, EntryList, NameHash, std::equal_to<>> m_byName;
    std::unordered_multimap<const Object*, Entry*> m_byObserver;
    uint64_t m_nextOrder = 0;
    size_t m_entryCount = 0;
    // Registrations of observers that went away are swept when the count reaches this
    // (then twice the live count), so the sweep costs a constant per registration.
    size_t m_sweepAt = kFirstSweep;
    static constexpr size_t kFirstSweep = 64;
};

} // namespace platform
