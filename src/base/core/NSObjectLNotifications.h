#pragma once

// Per-object notifications: an object is observed by name (only its own posts of that
// name reach the observer), and it posts coalesced notifications when the main run
// loop is next idle, so a burst of changes to one model ("qv_game_model_marked_dirty")
// reaches its observers once. Main thread only.
//
//   NSObject::setupLNotifications();                                  // once, at start-up
//   NSObject::addLObserver_selector_name(*model, *this, &Hud::modelChanged, "qv_game_model_marked_dirty");
//   NSObject::enqueueNotificationWithName(*model, "qv_game_model_marked_dirty");

#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"

#include <string_view>

namespace NSObject {

// Creates the process-wide queue; a later call changes nothing.
void setupLNotifications();
// Tests: drops the queue and what it holds, as before setupLNotifications.
void resetLNotifications();

// Replaces a pending notification of the same name and sender, and posts when the main
// run loop is next idle. Does nothing before setupLNotifications.
void enqueueNotification(Ref<platform::Notification> notification);
// enqueueNotification of a notification with that name and the receiver as sender.
void enqueueNotificationWithName(platform::Object& receiver, std::string_view name);

// Registers the observer (on the default centre) for the receiver's notifications of that
// name. `method` is void(Notification&) or void() of the observer.
template <typename T, typename C, typename M>
void addLObserver_selector_name(platform::Object& receiver, T& observer, M C::*method, std::string_view name)
{
    platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(observer, method, name, &receiver);
}

void removeLObserver_name(platform::Object& receiver, platform::Object& observer, std::string_view name);

} // namespace NSObject
