#pragma once

// The deferred notification queue: notifications queued now and posted, in order,
// through the default notification centre at the next flush. A notification queued
// while a flush posts waits for the following flush. Main thread only.

#include "platform/foundation/Notification.h"

#include <cstddef>

namespace NSNotificationCenter {

void queueNotification(platform::Notification& notification);
void flushNotificationQueue();

size_t queuedNotificationCount();
// The data reset and tests: drops what is queued.
void resetNotificationQueue();

} // namespace NSNotificationCenter
