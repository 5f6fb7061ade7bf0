/*
 * Puts process-wide state into a known condition for a notification test: the definition tables,
 * the string table, the service instance, the device's scheduled notifications and the registered
 * task host. The constructor fills these and the destructor takes back the notifications, the host
 * and the strings. The defaults record is left to the test, which calls loadDefaults before it
 * gathers or schedules, and may call it again to change the minimum delay. Tests reach the service
 * through service() and play a new stay in the foreground by changing the host's task number.
 */
#pragma once

// A new game of the sample content in use with the notification definitions of the test
// (every kind in a section of its own, the minimum delay 60 seconds), a string table with
// their messages, a fresh notification service and an empty device notification centre.

#include "game/model/definitions/LStringTable.h"
#include "game/model/saved/QVSaveGameBackgroundTask.h"
#include "game/model/saved/TownModelsFixture.h"
#include "game/social/notifications/QVAppleNotificationService.h"
#include "game/social/notifications/QVNotificationDefinitions.h"
#include "game/store/definitions/QVStoreDefinitions.h"
#include "platform/foundation/Services.h"
#include "platform/services/Notifications.h"

#include <string>

// The application's counter of lifecycle changes, set by the test.
class NotificationsTestTaskHost final : public QVBackgroundTaskHost {
public:
    // Reads the public field at the moment of the call, so a test can change the number between
    // two calls to the service.
    int32_t activeTaskId() const override { return taskId; }
    int32_t taskId = 1;
};

class NotificationsFixture : public TownModelsFixture {
protected:
    NotificationsFixture()
    {
        // Both setups run before loadDefinitions below, which names the record types
        // NotificationDef and LRewardDef.
        QVStoreDefinitions::definitionSetup();
        QVNotificationDefinitions::definitionSetup();
        // Tests switch kinds off and record launches in the shared instance; a new one starts with
        // the kinds enabled and no launch seen.
        QVAppleNotificationService::resetInstance();
        platform::Services::set<QVBackgroundTaskHost>(m_taskHost);
        platform::Notifications::shared()->cancelAll();
        // n_checkin and n_courier both name the section "pets", so those two compete for one
        // place. The engagement section "back" becomes a prefix, with the option's seconds added,
        // as in "back_3600".
        loadDefinitions(R"([
          {"def_type": "NotificationDef", "def_identifier": "n_checkin", "section": "pets", "enabled_by_default": true},
          {"def_type": "NotificationDef", "def_identifier": "n_full", "section": "checkins", "enabled_by_default": true},
          {"def_type": "NotificationDef", "def_identifier": "n_product", "section": "business", "enabled_by_default": true},
          {"def_type": "NotificationDef", "def_identifier": "n_construction", "section": "construction",
           "enabled_by_default": true},
          {"def_type": "NotificationDef", "def_identifier": "n_engagement", "section": "back", "enabled_by_default": true},
          {"def_type": "NotificationDef", "def_identifier": "n_courier", "section": "pets", "enabled_by_default": true},
          {"def_type": "NotificationDef", "def_identifier": "n_arrival", "section": "arrival", "enabled_by_default": false},
          {"def_type": "LRewardDef", "def_identifier": "r_back", "soft_currency": {"value": 100}}
        ])");
        // Only n_arrival has an "ok" text. The scheduling test relies on this gap when it expects
        // an empty action for n_construction.
        LStringTable::sharedStrings()->setStrings(platform::Value::dictionary({
            { "NotificationDef.n_arrival.message", "{pet_name} moves in" },
            { "NotificationDef.n_arrival.ok", "Meet" },
            { "NotificationDef.n_construction.message", "{building_name} is built" },
            { "NotificationDef.n_full.message", "Check-ins are full" },
            { "NotificationDef.n_engagement.message", "Come back for {reward_description}" },
        }));
    }
    ~NotificationsFixture() override
    {
        // Runs while m_taskHost is still alive, since members are destroyed after this body, so
        // the host is unregistered before the fixture lets go of it.
        platform::Notifications::shared()->cancelAll();
        platform::Services::remove<QVBackgroundTaskHost>();
        LStringTable::sharedStrings()->setStrings(platform::Value::dictionary());
    }

    // The defaults record with the given engagement options (a JSON array text).
    static void loadDefaults(const std::string& engagementOptions = "[]", int64_t minimum = 60)
    {
        // The options text is pasted in unescaped and must be a complete JSON array.
        // loadDefaults("[]", 0) gives no engagement options and a minimum of 0, which lets a
        // 30-second build through.
        loadDefinitions(R"([{"def_type": "NotificationDefaultDef", "def_identifier": "default",
            "min_seconds_before_notification": )"
            + std::to_string(minimum) + R"(, "engagement": "n_engagement", "pet_checkin": "n_checkin",
            "pet_arrival": "n_arrival", "checkins_full": "n_full", "pet_courier_mission": "n_courier",
            "building_appointment": "n_product", "building_construction": "n_construction",
            "engagement_options": )"
            + engagementOptions + "}]");
    }

    static Ref<QVAppleNotificationService> service() { return QVAppleNotificationService::instance(); }

    // The initializer runs before the constructor body, which is why the body can already register
    // the host.
    Ref<NotificationsTestTaskHost> m_taskHost = makeRef<NotificationsTestTaskHost>();
};
