#pragma once

// Local and remote notifications as a stand-in.
//
// Scheduled local notifications are kept in Library/Device/notifications.json under the data
// root. One whose fire date passes while the game is active is handed to the game at once;
// one that passes while the game is in the background (the device queue's "background" and
// "foreground") or not running is delivered to the notification centre (recorded) and can
// be opened with "open-notification ID", which hands it to the game as opened. Pushes come
// from the queue ("push JSON"). Push registration answers a token made from the device
// identity. Every call is recorded (service "notifications"); the token is cut.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

class DeviceQueue;
struct DeviceEvent;

struct LocalNotification {
    std::string identifier;
    double fireDate = 0; // seconds since 1970
    std::string body;
    std::string action;
    std::string sound;
    int badge = 0;
    Value userInfo;
};

class Notifications : public Object {
public:
    Notifications();
    ~Notifications() override;
    static Ref<Notifications> shared();

    void schedule(const LocalNotification& notification);
    void cancel(const std::string& identifier);
    void cancelAll();
    std::vector<LocalNotification> scheduled() const { return m_scheduled; }
    // Delivered while the game was away and not yet opened.
    std::vector<LocalNotification> delivered() const { return m_delivered; }

    int badge() const { return m_badge; }
    void setBadge(int badge);

    // `opened`: the person opened it from the notification centre (else it fired while active).
    using LocalHandler = std::function<void(const LocalNotification& notification, bool opened)>;
    using RemoteHandler = std::function<void(const Value& payload)>;
    void setHandlers(LocalHandler onLocal, RemoteHandler onRemote);
    // The last push, kept for a game that sets its handler later.
    const Value& lastPush() const { return m_lastPush; }

    void registerForRemoteNotifications(std::function<void(const std::string& token)> onToken);

    bool isInBackground() const { return m_background; }

private:
    void onDeviceEvent(const DeviceEvent& event);
    void firePassed();
    void armTimer();
    void save() const;

    std::vector<LocalNotification> m_scheduled;
    std::vector<LocalNotification> m_delivered;
    int m_badge = 0;
    bool m_background = false;
    Value m_lastPush;
    LocalHandler m_onLocal;
    RemoteHandler m_onRemote;
    Ref<Timer> m_timer;
    uint64_t m_listener = 0;
    Weak<DeviceQueue> m_device;
};

} // namespace platform
