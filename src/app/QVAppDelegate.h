#pragma once

// The application delegate: the one object every part of the game reaches for the
// application's shared services, and the process shell the platform calls at launch and
// at every change of the application's state.
//
// Services that need no screen: the last server fault, the counter of application state
// changes, the QA server test, the inactive-time and launch analytics, plain-text reports
// to the server (keychain errors among them), and the loading screen's current loader,
// which the loader guard asks for.
//
// The shell: the window and the root controller with the loading screen, made at launch
// and kept for the whole process; resign, activate, background (save, notifications,
// timers stopped) and foreground (a resume after the server's time, or a new login with a
// full data reset and a reload); remote and local notifications; incoming URLs; the two
// full-screen activity indicators; the player-identity login.
//
//   QVAppDelegate::theAppDelegate()->setNetworkFault(fault);
//   QVAppDelegate::theAppDelegate()->forceRelogon();
//
// Main thread only, except reportErrorToServer (posted from a thread of its own).

#include "base/core/LKeychainItemErrorDelegate.h"
#include "base/network/LNetworkFault.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class LKeychainItemWrapper;
class QVAppLoader;
class QVLoadingViewController;
class QVRootViewController;
class RQActivityIndicatorView;

namespace platform {
class Window;
}

class QVAppDelegate : public platform::ApplicationDelegate, public LKeychainItemErrorDelegate {
public:
    // The process's delegate, made on first use; it outlives the data reset.
    static Ref<QVAppDelegate> theAppDelegate();
    // Lets go of the process's delegate (a test's fresh start).
    static void releaseAppDelegate();
    ~QVAppDelegate() override;

    // The last server fault received (the request API keeps every fault here).
    Ref<LNetworkFault> networkFault() const { return m_networkFault; }
    void setNetworkFault(Ref<LNetworkFault> fault) { m_networkFault = std::move(fault); }

    // Goes up by one at launch and at every entry into the background or the foreground,
    // so that work started earlier can see that the application moved on.
    uint32_t activeTaskId() const { return m_activeTaskId; }
    void noteApplicationStateChange() { ++m_activeTaskId; }

    // True when the compiled-in server environment is "QA", or the setting
    // QUILLVALE_SERVER_ENVIRONMENT says "QA".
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

    // The window and the root
    const Ref<platform::Window>& window() const { return m_window; }
    const Ref<QVRootViewController>& rootVC() const { return m_rootVC; }
    Ref<QVLoadingViewController> loadingVC() const;

    // The platform's calls
    bool application_didFinishLaunchingWithOptions(
        platform::Application& application, const platform::Value& options) override;
    void applicationWillResignActive(platform::Application& application) override;
    void applicationDidBecomeActive(platform::Application& application) override;
    void applicationDidEnterBackground(platform::Application& application) override;
    void applicationWillEnterForeground(platform::Application& application) override;
    void applicationWillTerminate(platform::Application& application) override;
    void applicationDidReceiveMemoryWarning(platform::Application& application) override;
    bool application_openURL(platform::Application& application, const std::string& url) override;
    void application_didReceiveRemoteNotification(const platform::Value& payload);
    void application_didReceiveLocalNotification(const platform::Value& userInfo);

    // Launch
    void networkSetup();
    void registerForRemoteNotificationsWithApplication();

    // Push registration. The token is kept as upper-case hex text (two digits a byte) in the
    // keychain item "<executable> APNS" as {"apnsToken": text}; after a failed registration
    // the text is empty. The login sends it as "deviceToken".
    void application_didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& deviceToken);
    void application_didFailToRegisterForRemoteNotificationsWithError(const platform::Error& error);
    static std::optional<std::string> apnsToken();
    static platform::Value apnsDict();
    // Opened once per run.
    static Ref<LKeychainItemWrapper> apnsKeychainItemWrapper();
    static std::string apnsAppKey();
    // Stores the token; false (nothing written) when the item already holds that text.
    static bool updateAPNSToken(const std::string& token);
    void installInterstitialAds();
    void uploadInstallTracking();

    // Re-login, resume and the data reset
    void forceRelogon();
    // Whether a return to the foreground now logs in anew.
    bool shouldLogInAnewOnForeground() const;
    void pingServerTimestamp();
    void resumeGame();
    void resumeTimeoutFired();
    bool resumingApp() const { return m_resumingApp; }
    bool pendingForceRelogon() const { return m_pendingForceRelogon; }
    // Every model, cache, service and screen of the game dropped before a new login; the
    // window, the root controller and the loading screen stay.
    void resetApplicationData();
    // The tutorial overlay back to nothing (a new login pops back to the loading screen).
    void resetTutorialOverlay();

    // Activity indicators
    void showActivityIndicatorWithMessage(const std::string& message);
    void hideActivityIndicator();
    bool isActivityIndicatorHidden() const;
    void showResumeIndicatorWithMessage(const std::string& message);
    void hideResumeActivityIndicator();
    const Ref<RQActivityIndicatorView>& applicationIndicator() const { return m_activityIndicator; }
    const Ref<RQActivityIndicatorView>& resumeIndicator() const { return m_resumeIndicator; }

    // Player identity ("Game Center")
    static bool isGameCenterAPIAvailable();
    void loginToGameCenter();

private:
    Ref<LNetworkFault> m_networkFault;
    uint32_t m_activeTaskId = 0;
    std::optional<std::string> m_launchNotificationType;
    AppLoaderSource m_appLoaderSource;

    Ref<platform::Window> m_window;
    Ref<QVRootViewController> m_rootVC;
    Ref<QVLoadingViewController> m_loadingVC;
    bool m_resumeDirector = false;
    bool m_resumingApp = false;
    bool m_pendingForceRelogon = false;
    Ref<platform::Timer> m_resumeTimer;
    Ref<RQActivityIndicatorView> m_activityIndicator;
    Ref<RQActivityIndicatorView> m_resumeIndicator;
};
