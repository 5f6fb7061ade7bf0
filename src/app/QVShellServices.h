#pragma once

// The seams that wait for the application shell, filled by it at launch and again after
// every data reset (which forgets every registration):
//   - QVAppDelegateConnectionServices: the push token, registration tracking, the last fault;
//   - LNetworkActivityIndicatorServices: the device's network activity indicator;
//   - QVAlertPresenterServices: alerts for code below the interface library;
//   - QVBackgroundTaskHost: background time for the save on leaving the foreground;
//   - LRootViewControllerServices: the root controller's view for alerts and dialogs;
//   - QVLoadingScreenConnectionServices: the loading screen as the session's fault handler;
//   - QVDebugSettingsServices: the developer settings.

#include <string>

class QVAppDelegate;

namespace platform {
class Value;
}

class QVShellServices {
public:
    QVShellServices() = delete;
    static void registerServices(QVAppDelegate& delegate);

    // Whether the device's network activity indicator shows (transfers are running).
    static bool isNetworkActive();
    // Whether its changes go to the device's record as they happen (the default); a run
    // in virtual time records them itself, on its own moments.
    static void setNetworkActivityRecorded(bool recorded);

    // Notifications, through the game's notification service.
    static void scheduleAllLocalNotifications();
    static void cancelAllLocalNotifications();
    static void handlePushNotification(const platform::Value& payload);
    static void handleLocalNotification(const platform::Value& userInfo);
};
