/*
 * Delivers posted notifications to registered targets and blocks, in the order they registered.
 * Each registration is an entry owned by the list of its name in m_byName, with a plain pointer in
 * m_byObserver for removal by observer; both must change together under m_mutex. A post copies the
 * matching entries under the lock and calls them after releasing it, so observers may register,
 * remove or post themselves. Entries taken out are handed to holders that outlive the lock, as
 * destroying a block can run foreign code.
 */
#include "platform/foundation/NotificationCenter.h"

#include "platform/foundation/Assert.h"

#include <algorithm>

namespace platform {
namespace {

// Stands for a block observer: the caller removes the registration with it.
class ObserverToken final : public Object {
public:
    std::string description() const override { return "<NotificationObserver>"; }
};

} // namespace

// This is the key in m_byObserver, so it must stay the same for the entry's whole life, even once
// the target is gone: unlink() finds the entry by it.
const Object* NotificationCenter::Entry::observerAddress() const
{
    return token ? token.get() : action.targetAddress();
}

bool NotificationCenter::Entry::matches(const Notification& notification) const
{
    if (!name().empty() && name() != notification.name())
        return false;
    if (anySender)
        return true;
    // The address alone could belong to a newer object made where the old sender was.
    return sender.address() == notification.object().get() && !sender.expired();
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Lives for the whole process; reset() empties it for tests.
    static NotificationCenter* center = makeRef<NotificationCenter>().leakRef();
    return *center;
}

void NotificationCenter::reset()
{
    defaultCenter().removeAllObservers();
}

void NotificationCenter::addEntry(TargetAction<Notification&> action, std::function<void(Notification&)> block,
    Ref<Object> token, std::string_view name, const Object* sender)
{
    auto entry = std::make_shared<Entry>();
    entry->action = std::move(action);
    entry->block = std::move(block);
    entry->token = std::move(token);
    entry->anySender = sender == nullptr;
    if (sender)
        entry->sender = Weak<Object>(const_cast<Object*>(sender));

    // Declared before the lock because locals are destroyed in reverse order.
    std::vector<std::shared_ptr<Entry>> removed; // destroyed outside the lock
    std::lock_guard lock(m_mutex);
    // Registrations of observers that went away are cleared here as well as when a post meets them.
    if (m_entryCount >= m_sweepAt) {
        sweepGoneTargets(removed);
        // Doubling keeps sweeps rare as the center grows: with 300 entries left, the next sweep
        // comes at 600, or at kFirstSweep if that is larger.
        m_sweepAt = std::max(kFirstSweep, 2 * m_entryCount);
    }
    auto found = m_byName.find(name);
    if (found == m_byName.end())
        found = m_byName.emplace(std::string(name), EntryList()).first;
    entry->order = m_nextOrder++;
    // The entry keeps the address of its map element, so m_byName must not move its elements when
    // it grows.
    entry->list = &*found;
    // Has to precede the move into the list below, which empties the local pointer.
    m_byObserver.emplace(entry->observerAddress(), entry.get());
    found->second.push_back(std::move(entry));
    found->second.back()->position = std::prev(found->second.end());
    ++m_entryCount;
}

std::shared_ptr<NotificationCenter::Entry> NotificationCenter::unlink(Entry& entry)
{
    // One observer may have several registrations under the same address, so the entry itself is
    // compared. The caller must hold m_mutex.
    auto [first, last] = m_byObserver.equal_range(entry.observerAddress());
    for (auto it = first; it != last; ++it) {
        if (it->second == &entry) {
            m_byObserver.erase(it);
            break;
        }
    }
    return unlinkFromName(entry);
}

std::shared_ptr<NotificationCenter::Entry> NotificationCenter::unlinkFromName(Entry& entry)
{
    QV_ASSERT(!entry.removed, "a registration unlinked twice");
    entry.removed = true;
    EntryList& list = entry.list->second;
    // Moved out before the erase, so the entry outlives its list node and the caller decides when
    // it is destroyed.
    std::shared_ptr<Entry> kept = std::move(*entry.position);
    list.erase(entry.position);
    // A name without registrations is dropped, so names used once do not pile up in the map.
    if (list.empty()) {
        auto found = m_byName.find(std::string_view(entry.list->first));
        QV_ASSERT(found != m_byName.end() && &*found == entry.list, "a registration outside its name's list");
        m_byName.erase(found);
    }
    entry.list = nullptr;
    --m_entryCount;
    return kept;
}

void NotificationCenter::sweepGoneTargets(std::vector<std::shared_ptr<Entry>>& removed)
{
    // Collected first, since unlink() erases list nodes and even whole map elements that the loops
    // would be standing on.
    std::vector<Entry*> gone;
    for (const auto& [name, list] : m_byName) {
        for (const auto& entry : list) {
            if (entry->targetGone())
                gone.push_back(entry.get());
        }
    }
    for (Entry* entry : gone)
        removed.push_back(unlink(*entry));
}

Ref<Object> NotificationCenter::addObserverForName_object_usingBlock(
    std::string_view name, const Object* sender, std::function<void(Notification&)> block)
{
    QV_ASSERT(block, "block observer without a block");
    Ref<Object> token = makeRef<ObserverToken>();
    // The entry holds its own reference to the token, so the token's address cannot be reused
    // while the block is registered.
    addEntry({}, std::move(block), token, name, sender);
    return token;
}

void NotificationCenter::removeObserver(const Object& observer)
{
    removeObserver_name_object(observer, {}, nullptr);
}

void NotificationCenter::removeObserver_name_object(const Object& observer, std::string_view name, const Object* sender)
{
    // The registrations are destroyed (their blocks too) outside the lock. An observer
    // has a few, which are kept in place: objects that go away by the thousand (a saved
    // game's models) remove theirs without an allocation.
    constexpr size_t kInPlace = 4;
    std::shared_ptr<Entry> inPlace[kInPlace];
    size_t count = 0;
    std::vector<std::shared_ptr<Entry>> more;
    std::lock_guard lock(m_mutex);
    auto [it, last] = m_byObserver.equal_range(&observer);
    while (it != last) {
        Entry& e = *it->second;
        // An empty name or null sender does not restrict the removal. With a sender given,
        // registrations for any sender stay.
        if ((!name.empty() && e.name() != name) || (sender && (e.anySender || e.sender.address() != sender))) {
            ++it;
            continue;
        }
        // Steps on through erase and then calls unlinkFromName; unlink() would search m_byObserver
        // for an entry already taken out.
        it = m_byObserver.erase(it);
        std::shared_ptr<Entry> removed = unlinkFromName(e);
        if (count < kInPlace)
            inPlace[count++] = std::move(removed);
        else
            more.push_back(std::move(removed));
    }
}

bool NotificationCenter::isRemoved(const Entry& entry) const
{
    std::lock_guard lock(m_mutex);
    return entry.removed;
}

void NotificationCenter::drop(const std::shared_ptr<Entry>& entry)
{
    std::lock_guard lock(m_mutex);
    // Another thread may have removed the entry since the post copied it, and unlinking twice
    // would trip the assertion.
    if (!entry->removed)
        unlink(*entry); // the caller still holds it
}

void NotificationCenter::postNotification(Notification& notification)
{
    Ref<Notification> protect { notification };
    // Holding the entries keeps a block alive while it runs, even if it removes itself. Observers
    // added during the post are not in this copy and are not called.
    std::vector<std::shared_ptr<Entry>> observers;
    {
        std::lock_guard lock(m_mutex);
        // Those of this name and those of any name, merged back into registration order.
        const EntryList* lists[2] = { nullptr, nullptr };
        if (auto any = m_byName.find(std::string_view()); any != m_byName.end())
            lists[0] = &any->second;
        // For an empty name the list is already in lists[0]; looking it up again would call its
        // observers twice.
        if (!notification.name().empty()) {
            if (auto named = m_byName.find(notification.name()); named != m_byName.end())
                lists[1] = &named->second;
        }
        auto take = [&](const std::shared_ptr<Entry>& entry) {
            if (entry->matches(notification))
                observers.push_back(entry);
        };
        if (lists[0] && lists[1]) {
            auto a = lists[0]->begin(), b = lists[1]->begin();
            while (a != lists[0]->end() || b != lists[1]->end()) {
                // Takes the lower order number: any-name entries 1 and 4 with named entries 2 and
                // 3 are called as 1, 2, 3, 4.
                bool fromA = b == lists[1]->end() || (a != lists[0]->end() && (*a)->order < (*b)->order);
                take(*(fromA ? a++ : b++));
            }
        } else if (const EntryList* only = lists[0] ? lists[0] : lists[1]) {
            for (const auto& entry : *only)
                take(entry);
        }
    }
    for (const auto& entry : observers) {
        // Removed by an observer called earlier in this post.
        if (isRemoved(*entry))
            continue;
        if (entry->block) {
            entry->block(notification);
            continue;
        }
        if (!entry->action.invoke(notification))
            drop(entry); // the observer went away without removing itself
    }
}

void NotificationCenter::postNotificationName_object(std::string_view name, Ref<Object> sender)
{
    postNotificationName_object_userInfo(name, std::move(sender), {});
}

void NotificationCenter::postNotificationName_object_userInfo(std::string_view name, Ref<Object> sender, Value userInfo)
{
    Ref<Notification> notification = makeRef<Notification>(std::string(name), std::move(sender), std::move(userInfo));
    postNotification(*notification);
}

size_t NotificationCenter::observerCount() const
{
    std::lock_guard lock(m_mutex);
    size_t live = 0;
    for (const auto& [name, list] : m_byName) {
        // Entries whose target is gone wait in the lists until a sweep or post, so this can be
        // less than m_entryCount.
        live += size_t(
            std::count_if(list.begin(), list.end(), [](const std::shared_ptr<Entry>& e) { return !e->targetGone(); }));
    }
    return live;
}

void NotificationCenter::removeAllObservers()
{
    decltype(m_byName) removed; // blocks are destroyed outside the lock
    std::lock_guard lock(m_mutex);
    for (auto& [name, list] : m_byName) {
        // Posts under way hold their own copies of these entries and skip them by this flag.
        for (auto& entry : list)
            entry->removed = true;
    }
    removed.swap(m_byName);
    m_byObserver.clear();
    m_entryCount = 0;
    m_sweepAt = kFirstSweep;
}

} // namespace platform
