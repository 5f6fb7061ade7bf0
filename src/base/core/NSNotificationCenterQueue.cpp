/*
 * Collects notifications in one process-wide vector until flushNotificationQueue posts them
 * through the default centre or resetNotificationQueue discards them.
 */
#include "base/core/NSNotificationCenterQueue.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"

#include <vector>

namespace NSNotificationCenter {
namespace {

std::vector<Ref<platform::Notification>>& queue()
{
    // Allocated once and never deleted, so the queue outlives the destructors of other statics.
    static auto* notifications = new std::vector<Ref<platform::Notification>>;
    return *notifications;
}

} // namespace

void queueNotification(platform::Notification& notification)
{
    QV_ASSERT_MAIN_THREAD();
    queue().push_back(Ref<platform::Notification>(notification));
}

void flushNotificationQueue()
{
    QV_ASSERT_MAIN_THREAD();
    // Observers may queue more while we post; those belong to the next flush.
    std::vector<Ref<platform::Notification>> pending;
    pending.swap(queue());
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    for (const Ref<platform::Notification>& notification : pending)
        center.postNotification(*notification);
}

size_t queuedNotificationCount()
{
    return queue().size();
}

void resetNotificationQueue()
{
    std::vector<Ref<platform::Notification>> dropped;
    // The swap empties the shared queue before the dropped notifications are released, so anything
    // their release sets off finds it already empty.
    dropped.swap(queue());
}

} // namespace NSNotificationCenter
