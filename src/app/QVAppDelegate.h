#pragma once

// The application delegate: the one object every part of the game reaches for the
// application's shared services. This file holds the services of the delegate that need
// no screen: the last server fault, the counter of application state changes, the QA
// server test, the inactive-time and launch analytics, plain-text reports to the server
// (keychain errors among them), and the loading screen's current loader, which the loader
// guard asks for.
//
//   QVAppDelegate::theAppDelegate()->setNetworkFault(fault);
//   QVAppDelegate::theAppDelegate()->reportLaunchAnalytics();
//
// Main thread only, except reportErrorToServer (posted from a thread of its own).

#include "core/LKeychainItemErrorDelegate.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class LNetworkFault;
class QVAppLoader;

class QVAppDelegate : public platform::Object, public LKeychainItemErrorDelegate {
public:
    // The process's delegate, made on first use; the data reset drops it.
    static Ref<QVAppDelegate> theAppDelegate();

    // The last server fault received (the request API keeps every fault here).
    Ref<LNetworkFault> networkFault() const { return m_networkFault; }
    void setNetworkFault(Ref<LNetworkFault> fault) { m_networkFault = std::move(fault); }

    // Goes up by one at launch and at every entry into the background or the foreground,
    // so that work started earlier can see that the application moved on.
    uint32_t activeTaskId() const { return m_activeTaskId; }
    void noteApplicationStateChange() { ++m_activeTaskId; }

    // True when the compiled-in server environment is "QA".
    static bool isRunningQAServer();
    static constexpr const char* kServerEnvironment = "Production";

    // Analytics
    // "Time"/"Inactive": seconds since the stored inactive time, when one is stored.
    static void sendInactiveTimeAnalytic();
    // The "type" of the remote notification that launched the game, until reported.
    const std::optional<std::string>& launchNotificationType() const { return m_launchNotificationType; }
    void setLaunchNotificationType(std::optional<std::string> type) { m_launchNotificationType = std::move(type); }
    // "PushNotification"/"Launch" with the held type, once; then the type is dropped.
    void reportLaunchAnalytics();

    // Reports
    // Logs "Keychain Error: ..." and reports the error to the server from a thread of its own.
    void keychainItem_didEncounterError(LKeychainItemWrapper& item, const platform::Error& error) override;
    // A synchronous plain-text POST to "util/report"; the answer and any error are ignored.
    static void reportErrorToServer(const std::string& text);
    // The text a keychain error is reported with.
    static std::string keychainErrorReport(const platform::Error& error);
    void requestFailed_withError(const platform::Error& error) { (void)error; }

    // The loading screen's current loader (none without a loading screen); the shell's
    // root controller answers it.
    using AppLoaderSource = std::function<Ref<QVAppLoader>()>;
    void setAppLoaderSource(AppLoaderSource source) { m_appLoaderSource = std::move(source); }
    Ref<QVAppLoader> currentAppLoader() const;

private:
    Ref<LNetworkFault> m_networkFault;
    uint32_t m_activeTaskId = 0;
    std::optional<std::string> m_launchNotificationType;
    AppLoaderSource m_appLoaderSource;
};
