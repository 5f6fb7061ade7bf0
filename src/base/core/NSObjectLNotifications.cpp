/*
 * Gathers notifications in a shared queue and posts them in one pass when the main run loop is
 * idle. The first enqueue after a flush schedules the next one, and later ones join it. Setup must
 * come first, since without g_queue an enqueue is dropped.
 */
#include "base/core/NSObjectLNotifications.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct CoalescingQueue {
    std::vector<Ref<platform::Notification>> pending;
    bool flushScheduled = false;
};

// Main thread only, like everything that posts through it.
std::shared_ptr<CoalescingQueue> g_queue;

// The scheduled call holds only a weak reference, so a reset can free the queue without waiting
// for the idle pass.
void flush(const std::weak_ptr<CoalescingQueue>& owner)
{
    std::shared_ptr<CoalescingQueue> queue = owner.lock();
    if (!queue || queue != g_queue)
        return; // reset since the flush was asked for
    std::vector<Ref<platform::Notification>> posting;
    posting.swap(queue->pending);
    // Cleared before posting, so that an observer that enqueues now schedules a new pass instead
    // of relying on this one.
    queue->flushScheduled = false;
    // Notifications queued by observers wait for the next idle pass.
    for (const Ref<platform::Notification>& notification : posting)
        platform::NotificationCenter::defaultCenter().postNotification(*notification);
}

} // namespace

namespace NSObject {

void setupLNotifications()
{
    QV_ASSERT_MAIN_THREAD();
    if (!g_queue)
        g_queue = std::make_shared<CoalescingQueue>();
}

void resetLNotifications()
{
    QV_ASSERT_MAIN_THREAD();
    g_queue.reset();
}

void enqueueNotification(Ref<platform::Notification> notification)
{
    QV_ASSERT_MAIN_THREAD();
    if (!g_queue || !notification)
        return;
    // The replacement goes to the back: enqueuing A, B, then A again posts B, A.
    std::erase_if(g_queue->pending, [&](const Ref<platform::Notification>& queued) {
        return queued->name() == notification->name() && queued->object() == notification->object();
    });
    g_queue->pending.push_back(std::move(notification));
    if (g_queue->flushScheduled)
        return;
    g_queue->flushScheduled = true;
    platform::RunLoop::main().performWhenIdle([owner = std::weak_ptr<CoalescingQueue>(g_queue)] { flush(owner); });
}

void enqueueNotificationWithName(platform::Object& receiver, std::string_view name)
{
    enqueueNotification(makeRef<platform::Notification>(std::string(name), Ref<platform::Object>(receiver)));
}

// Passing the receiver as the object limits the removal to that sender's notifications.
void removeLObserver_name(platform::Object& receiver, platform::Object& observer, std::string_view name)
{
    platform::NotificationCenter::defaultCenter().removeObserver_name_object(observer, name, &receiver);
}

} // namespace NSObject
