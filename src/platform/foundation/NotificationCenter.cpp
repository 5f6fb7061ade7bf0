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

const Object* NotificationCenter::Entry::observerAddress() const
{
    return token ? token.get() : action.targetAddress();
}

bool NotificationCenter::Entry::matches(const Notification& notification) const
{
    if (!name.empty() && name != notification.name())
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
    entry->name = std::string(name);
    entry->anySender = sender == nullptr;
    if (sender)
        entry->sender = Weak<Object>(const_cast<Object*>(sender));

    std::lock_guard lock(m_mutex);
    // Registrations of observers that went away are cleared here as well as when a post meets them.
    std::erase_if(m_entries, [](const std::shared_ptr<Entry>& e) {
        if (!e->action || !e->action.expired())
            return false;
        e->removed = true;
        return true;
    });
    m_entries.push_back(std::move(entry));
}

Ref<Object> NotificationCenter::addObserverForName_object_usingBlock(
    std::string_view name, const Object* sender, std::function<void(Notification&)> block)
{
    QV_ASSERT(block, "block observer without a block");
    Ref<Object> token = makeRef<ObserverToken>();
    addEntry({}, std::move(block), token, name, sender);
    return token;
}

void NotificationCenter::removeObserver(const Object& observer)
{
    removeObserver_name_object(observer, {}, nullptr);
}

void NotificationCenter::removeObserver_name_object(const Object& observer, std::string_view name, const Object* sender)
{
    std::vector<std::shared_ptr<Entry>> removed; // blocks are destroyed outside the lock
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const std::shared_ptr<Entry>& e) {
        if (e->observerAddress() != &observer)
            return false;
        if (!name.empty() && e->name != name)
            return false;
        if (sender && (e->anySender || e->sender.address() != sender))
            return false;
        e->removed = true;
        removed.push_back(e);
        return true;
    });
}

bool NotificationCenter::isRemoved(const Entry& entry) const
{
    std::lock_guard lock(m_mutex);
    return entry.removed;
}

void NotificationCenter::drop(const std::shared_ptr<Entry>& entry)
{
    std::lock_guard lock(m_mutex);
    entry->removed = true;
    std::erase(m_entries, entry);
}

void NotificationCenter::postNotification(Notification& notification)
{
    Ref<Notification> protect { notification };
    std::vector<std::shared_ptr<Entry>> observers;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& entry : m_entries) {
            if (!entry->removed && entry->matches(notification))
                observers.push_back(entry);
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
    return std::count_if(m_entries.begin(), m_entries.end(),
        [](const std::shared_ptr<Entry>& e) { return !e->action || !e->action.expired(); });
}

void NotificationCenter::removeAllObservers()
{
    std::vector<std::shared_ptr<Entry>> removed;
    std::lock_guard lock(m_mutex);
    for (auto& entry : m_entries)
        entry->removed = true;
    removed.swap(m_entries);
}

} // namespace platform
