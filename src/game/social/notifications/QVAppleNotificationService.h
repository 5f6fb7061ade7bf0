#pragma once

// The local-notification service. On going to the background it gathers at most one
// candidate of each kind from the game (a pet's check-in about to start, check-ins full
// again, a business's product or a construction finishing, a pet coming back from its
// courier mission, a pet moving into its new house) and one reminder per re-engagement
// option, keeps the earliest candidate of each section and schedules those; on becoming
// active again every scheduled notification is cancelled. It also takes the push payloads
// the application hands it (badge cleared, the payload kept in the user defaults as
// "apnsUserInfo") and records the launch from a local notification once per foreground.
//
//   QVAppleNotificationService::instance()->enableType_enable(
//       QVAppleNotificationService::notificationTypeForKey("engagement"), false);
//   QVAppleNotificationService::instance()->scheduleAllLocalNotifications();
//
// The kinds' enable flags start all on and are not saved: the settings switch them at every
// load. Main thread only.

#include "base/core/QVSingleton.h"
#include "game/model/definitions/LDefinitionProxy.h"
#include "game/social/notifications/QVDisplayData.h"
#include "game/social/notifications/QVNotificationDef.h"
#include "game/social/notifications/QVNotificationType.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <map>
#include <string>

class QVFlags;

// What the service tells of a push payload it has just kept.
class QVAppleNotificationProtocol {
public:
    virtual void handlePendingNotification() { }

protected:
    ~QVAppleNotificationProtocol() = default;
};

class QVAppleNotificationService : public QVSingleton {
public:
    static Ref<QVAppleNotificationService> instance();
    // The next instance() makes a new service (tests; the data reset does the same).
    static void resetInstance();

    // Kinds: bit n of the enable flags is kind n, for n from 0 to 31; any other number has
    // no bit, tests false and sets nothing.
    bool typeEnabled(int32_t notificationType) const;
    void enableType_enable(int32_t notificationType, bool enable);
    // The kind's number for its key ("pet_checkin" ... "pet_arrival"); -1 for any other text.
    static int32_t notificationTypeForKey(const std::string& key);
    // The key of a kind's number; empty for any other number.
    static std::string keyForNotificationType(int32_t notificationType);

    // Pushes: the badge cleared, the payload kept (null removes it) and the delegate told.
    void handlePushNotificationInfo_withApplication(const platform::Value& payload);
    platform::Value pendingNotificationInfo() const;
    void clearPendingNotificationInfo();
    // The game opened from a local notification: "LocalNotification"/"Launch" once per
    // launch or return to the foreground (the application's active task id tells them apart).
    void handleLocalNotificationInfo_withApplication(const platform::Value& userInfo);

    void scheduleAllLocalNotifications();
    void cancelAllLocalNotifications();

    // Steps of the scheduling
    // The notification definition of a kind other than the engagement kind (raises
    // "Local notification key for type %d not found!" for any other number).
    LDefinitionProxy<QVNotificationDef> notificationForType(int32_t notificationType) const;
    // The kind's candidate from the game, or none (disabled, nothing due, no definition).
    // `minedData` is the pet stable's notification data.
    Ref<QVDisplayData> dataForType_minedData(int32_t notificationType, const platform::Value& minedData) const;
    // Offers a candidate: one due sooner than the minimum is dropped; an earlier offer of the
    // same section stays unless the new one is due strictly sooner.
    void addEntry_toDict(const Ref<QVDisplayData>& candidate, std::map<std::string, Ref<QVDisplayData>>& dict) const;
    // Every candidate that scheduling now would schedule, by section.
    std::map<std::string, Ref<QVDisplayData>> gatherLocalNotifications() const;

    int32_t lastTaskId() const { return m_lastTaskId; }
    // Not owned; the game sets none.
    void setDelegate(QVAppleNotificationProtocol* delegate) { m_delegate = delegate; }

    QVAppleNotificationService();

private:
    int32_t m_lastTaskId = -1;
    Ref<QVFlags> m_enabledFlags;
    QVAppleNotificationProtocol* m_delegate = nullptr;
};
