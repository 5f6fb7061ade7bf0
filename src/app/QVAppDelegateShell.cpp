// The application delegate's shell: launch, the application's lifecycle, the foreground
// decision and resume, notifications, URLs, the activity indicators and the
// player-identity login.
#include "app/QVAppDelegate.h"

#include "app/LXPromo.h"
#include "app/QVAppLocationServices.h"
#include "app/QVForegroundDecision.h"
#include "app/QVLoadingViewController.h"
#include "app/QVResources.h"
#include "app/QVRootViewController.h"
#include "app/QVShellServices.h"
#include "app/QVTownScreenServices.h"
#include "base/core/LCrashReporter.h"
#include "base/core/LGameTimer.h"
#include "base/core/LKeychainItemWrapper.h"
#include "base/core/LLogMacro.h"
#include "base/core/LSynchronizedDate.h"
#include "base/network/LMessageCenter.h"
#include "base/network/LNetworkManager.h"
#include "base/network/LNetworkRequests.h"
#include "base/network/LNetworkServer.h"
#include "base/network/LNetworkSettings.h"
#include "base/network/LUserConnection.h"
#include "base/network/QVNetworkRequests.h"
#include "base/network/QVUserConnection.h"
#include "base/network/resources/LImageCache.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVSaveGameBackgroundTask.h"
#include "game/model/saved/QVUserDefaults.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/DeviceQueue.h"
#include "platform/services/LocalPlayer.h"
#include "platform/services/Notifications.h"
#include "platform/services/OutsideKits.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/panels/tutorial/QVTutorialOverlayServices.h"
#include "view/engine/director/CCDirector.h"
#include "view/widgets/QVViewController.h"
#include "view/world/director/LGDirector.h"

namespace {

// How long a return to the foreground waits for the server's time before resumeTimeoutFired()
// resumes the game without it.
constexpr double kResumeTimeoutSeconds = 15.0;
// The outside services' ids of this game (neutral placeholders of the right shape).
constexpr const char* kOfferWallAppId = "00000000-0000-4000-8000-000000000000";
constexpr const char* kInstallTrackingAppId = "QUILLVALE00000000000";
constexpr const char* kInterstitialAppId = "000000000000000000000000";

platform::Rect rotatedApplicationFrame()
{
    return platform::Screen::mainScreen().landscapeBounds();
}

} // namespace

Ref<QVLoadingViewController> QVAppDelegate::loadingVC() const
{
    return m_loadingVC;
}

// Launch

bool QVAppDelegate::application_didFinishLaunchingWithOptions(
    platform::Application& application, const platform::Value& options)
{
    // Launch goes from the services that need no screen, through the window and the shipped
    // resources, to the controllers and the notifications. The counter is raised first, so work
    // started during launch already sees the new value.
    noteApplicationStateChange();
    QVAnalyticsManager::getInstance();
    networkSetup();
    // Set after networkSetup(), because a keychain error is reported to a URL that the network
    // manager builds for the server chosen there.
    LKeychainItemWrapper::setErrorDelegate(Ref<QVAppDelegate>(*this));
    // Used twice: its "type" is kept here for reportLaunchAnalytics(), and the whole payload is
    // handed on near the end of launch. A payload without a text "type" leaves no launch event to
    // report.
    const platform::Value& remote = options["UIApplicationLaunchOptionsRemoteNotificationKey"];
    if (remote.isDictionary() && remote["type"].isString())
        setLaunchNotificationType(remote["type"].stringValue());
    LXPromo::sharedLXPromo()->application_didFinishLaunchingWithOptions(application, options);
    uploadInstallTracking();
    platform::OfferWall::shared()->start(kOfferWallAppId, "");

    m_window = platform::Window::windowWithFrame(platform::Screen::mainScreen().landscapeBounds());
    m_window->makeKeyAndVisible();
    LGDirector::lorvexDirector();

    // Sending needs a URL from the settings. Without one only the sending is skipped; the reporter
    // is enabled either way.
    if (platform::Expected<std::string> reportURL = LCrashReporter::reportURLFromSettings())
        LCrashReporter::sharedReporter().sendPendingReports(*reportURL);
    LCrashReporter::sharedReporter().enable();

    Ref<LResourceCache> cache = LResourceCache::sharedCache();
    // The shipped resources: "Resources.bundle" inside the bundle, else the bundle itself as
    // the content tool writes it.
    std::string shipped = platform::Paths::join(platform::Bundle::bundlePath(), "Resources.bundle");
    // The nested bundle counts only when it holds a manifest.json, so a folder of that name
    // without a manifest also falls back to the bundle itself.
    if (!platform::fileExists(platform::Paths::join(shipped, "manifest.json")))
        shipped = platform::Bundle::bundlePath();
    cache->addResourcesFromBundle(shipped);
    // The strings are looked up in the cache, so this has to follow addResourcesFromBundle(). When
    // the file is not found or cannot be read, the string table is left as it was.
    if (std::optional<std::string> strings = cache->pathForCachedResource(QVResources::stringResourceName())) {
        if (platform::Expected<platform::Value> table = LStringTable::readStringsFile(*strings))
            LStringTable::sharedStrings()->setStrings(*table);
    }
    // The larger limit is 25,165,824 and the smaller 6,291,456, a ratio of four to one, as an
    // image at scale 2 has four times the pixels of the same image at scale 1. A scale of exactly
    // 1 gets the smaller limit.
    LImageCache::sharedCache().setTotalCostLimit(platform::Screen::mainScreen().scale() > 1.0f ? 0x1800000 : 0x600000);

    m_loadingVC = makeRef<QVLoadingViewController>();
    m_rootVC = makeRef<QVRootViewController>(*m_loadingVC);
    // The delegate keeps the loader source in a member, so a strong reference captured there would
    // make the delegate own itself and never be destroyed.
    Weak<QVAppDelegate> weakSelf { this };
    setAppLoaderSource([weakSelf]() -> Ref<QVAppLoader> {
        Ref<QVAppDelegate> self = weakSelf.lock();
        return self && self->m_loadingVC ? self->m_loadingVC->appLoader() : Ref<QVAppLoader>();
    });
    QVShellServices::registerServices(*this);
    m_window->addSubview(*m_rootVC->view());

    registerForRemoteNotificationsWithApplication();
    // Local notifications that fire while the game is active, or that the player opens.
    platform::Notifications::shared()->setHandlers(
        [weakSelf](const platform::LocalNotification& notification, bool) {
            if (Ref<QVAppDelegate> self = weakSelf.lock())
                self->application_didReceiveLocalNotification(notification.userInfo);
        },
        nullptr);
    // Every launch clears the badge and replaces (or removes) the kept push payload.
    QVShellServices::handleLocalNotification(options["UIApplicationLaunchOptionsLocalNotificationKey"]);
    // A launch without a push still makes this call, with an empty value, since that is what
    // removes a payload kept from an earlier run.
    QVShellServices::handlePushNotification(remote.isDictionary() ? remote : platform::Value());
    m_rootVC->advanceToApplication();
    platform::RatingPrompt::shared()->appLaunched();
    loginToGameCenter();
    // A delay of 0 leaves the ads to a later turn of the main run loop, so launch can return
    // first. The weak reference covers a delegate released in between.
    platform::RunLoop::main().scheduleOnce(0, [weakSelf] {
        if (Ref<QVAppDelegate> self = weakSelf.lock())
            self->installInterstitialAds();
    });
    return true;
}

// useServer() is given only a name, so the servers are added before one is chosen.
void QVAppDelegate::networkSetup()
{
    LNetworkManager& manager = LNetworkManager::sharedManager();
    manager.setDelegate(QVNetworkRequests::instance().get());
    for (const char* name : { "QA", "Staging", "Production" })
        manager.addServer(*LNetworkSettings::serverFromSettings(name));
    manager.useServer(kServerEnvironment);
}

void QVAppDelegate::uploadInstallTracking()
{
    platform::InstallTracking::shared()->trackInstall(kInstallTrackingAppId);
}

void QVAppDelegate::installInterstitialAds()
{
    platform::AdService::shared()->start(kInterstitialAppId);
}

// Lifecycle

void QVAppDelegate::applicationWillResignActive(platform::Application&)
{
    LLOG_INFO(LogGroup::QVAppDelegate, "QVAppDelegate:applicationWillResignActive");
    // The start of the inactive time is stored when the game loses focus, not when it reaches the
    // background. resumeGame() later has the interval reported.
    QVUserDefaults::setInactiveTime(LSynchronizedDate::sharedDate().timeIntervalSince1970());
    if (CCDirector* director = CCDirector::currentDirector())
        director->pause();
}

void QVAppDelegate::applicationDidBecomeActive(platform::Application&)
{
    LLOG_INFO(LogGroup::QVAppDelegate, "QVAppDelegate:applicationDidBecomeActive");
    platform::DeviceQueue::shared()->record("installTracking", "applicationStart", platform::Value::dictionary());
    if (CCDirector* director = CCDirector::currentDirector())
        director->resume();
    // The notifications scheduled on entering the background are meant for a player who is away,
    // so they are withdrawn once the game is active again.
    QVShellServices::cancelAllLocalNotifications();
}

void QVAppDelegate::applicationDidEnterBackground(platform::Application&)
{
    noteApplicationStateChange();
    LLOG_INFO(LogGroup::QVAppDelegate, "QVAppDelegate:applicationDidEnterBackground");
    platform::Services::get<QVTownScreenServices>()->applicationDidEnterBackground();
    if (CCDirector* director = CCDirector::currentDirector()) {
        director->stopAnimation();
        // Read before pause(), which would otherwise make the answer false every time. If
        // applicationWillResignActive() has already paused the director, the flag is false and
        // applicationDidBecomeActive() does the resuming.
        m_resumeDirector = !director->isPaused();
        director->pause();
    }
    // Started again by resumeGame(), not directly on entering the foreground, so the timer stays
    // stopped until the server's time arrives, the request fails or the wait runs out.
    LGameTimer::sharedTimer()->stopTimer();
    QVAnalyticsManager::getInstance()->stopSession();
    // Only a loaded game has something to save and to schedule notifications for. A load still
    // under way is cancelled instead, and the next return to the foreground sees the application
    // as not loaded.
    if (m_loadingVC && m_loadingVC->isApplicationLoaded()) {
        QVShellServices::scheduleAllLocalNotifications();
        QVSaveGameBackgroundTask::startSaveGameBackgroundTask();
    } else if (m_loadingVC) {
        m_loadingVC->cancelLoad();
    }
    LMessageCenter::defaultCenter()->applicationDidEnterBackground();
    QVAppLocationServices::applicationDidEnterBackground();
}

// Gathers the facts into one plain value, leaves the rule itself to QVForegroundDecision, and
// records the facts beside the answer so that a decision can be traced afterwards. It does not
// start the login; the caller does.
bool QVAppDelegate::shouldLogInAnewOnForeground() const
{
    QVForegroundFacts facts;
    LDefinitionProxy<QVGameplayDefaultDef> gameplay = QVGameplayDefaultDef::getDefault();
    facts.hasGameplayDefinition = gameplay.hasValidGameDefinition();
    // Both minute settings are read only from a valid definition. Without one they keep the
    // defaults of QVForegroundFacts, and the flag tells the rule so.
    if (facts.hasGameplayDefinition) {
        facts.minutesToPreemptSessionExpiration = gameplay->minutesToPreemptSessionExpiration();
        facts.minutesToAutoLogin = gameplay->minutesToAutoLogin();
    }
    facts.applicationLoaded = m_loadingVC && m_loadingVC->isApplicationLoaded();
    facts.sessionExpiration = QVUserConnection::instance()->sessionExpiration();
    // Two clocks are passed on: `now` is the date synchronized with the server, `deviceNow` the
    // device's own, and they can differ when the device's clock is wrong.
    facts.now = LSynchronizedDate::sharedDate().timeIntervalSince1970();
    facts.deviceNow = platform::Clock::shared().wallTime();
    // With no stored login the date stays empty for the rule; only the record below writes it as
    // 0.
    if (std::optional<platform::Date> last = QVUserDefaults::getLastLoginDate())
        facts.lastLoginDate = last->secondsSince1970;
    facts.forceRelogonSetting = platform::UserDefaults::standardUserDefaults()->boolForKey("force_relogon");
    bool logInAnew = QVForegroundDecision::shouldLogInAnew(facts);
    platform::DeviceQueue::shared()->record("game", "foregroundDecision",
        platform::Value::dictionary({ { "logInAnew", logInAnew }, { "loaded", facts.applicationLoaded },
            { "definition", facts.hasGameplayDefinition }, { "sessionExpiration", facts.sessionExpiration },
            { "now", facts.now }, { "deviceNow", facts.deviceNow }, { "lastLogin", facts.lastLoginDate.value_or(0) },
            { "minutesToAutoLogin", int64_t(facts.minutesToAutoLogin) } }));
    return logInAnew;
}

void QVAppDelegate::applicationWillEnterForeground(platform::Application&)
{
    noteApplicationStateChange();
    LLOG_INFO(LogGroup::QVAppDelegate, "QVAppDelegate:applicationWillEnterForeground:%d", int32_t(activeTaskId()));
    platform::DeviceQueue::shared()->record(
        "installTracking", "startupEvent", platform::Value::dictionary({ { "event", "Resume" } }));
    // Asked once and kept, because forceRelogon() resets the data the answer depends on, and
    // asking again further down could give another result.
    bool logInAnew = shouldLogInAnewOnForeground();
    if (!logInAnew) {
        showResumeIndicatorWithMessage(
            LStringTable::sharedStrings()->stringForKey_withDefault("global.resumeApp", "Resuming..."));
        // Set before the request goes out. From here on forceRelogon() only notes that a login is
        // wanted, and the block that handles the reply carries it out after resuming.
        m_resumingApp = true;
        pingServerTimestamp();
    } else {
        forceRelogon();
    }
    QVAnalyticsManager::getInstance()->startSession();
    // After a new login the old screens have been dropped, so only a plain resume restarts the
    // director and the town's simulation.
    if (!logInAnew) {
        if (CCDirector* director = CCDirector::currentDirector()) {
            director->startAnimation();
            // Resumed only if it was running on entry into the background. Otherwise it animates
            // again but stays paused until applicationDidBecomeActive().
            if (m_resumeDirector)
                director->resume();
        }
        platform::Services::get<QVTownScreenServices>()->startSimulation();
    }
    LMessageCenter::defaultCenter()->applicationWillEnterForeground();
    QVAppLocationServices::applicationWillEnterForeground();
}

// Nothing is saved at this point; the save is started on entering the background.
void QVAppDelegate::applicationWillTerminate(platform::Application&)
{
}

void QVAppDelegate::applicationDidReceiveMemoryWarning(platform::Application&)
{
    LLOG_INFO(LogGroup::QVAppDelegate, "QVAppDelegate:applicationDidReceiveMemoryWarning");
}

bool QVAppDelegate::application_openURL(platform::Application&, const std::string& url)
{
    Ref<QVTownScreenServices> town = platform::Services::get<QVTownScreenServices>();
    // Without a town screen the URL is refused and not kept for later.
    if (!town->townScreen())
        return false;
    return town->openURL(url);
}

void QVAppDelegate::application_didReceiveRemoteNotification(const platform::Value& payload)
{
    LXPromo::sharedLXPromo()->application_didReceiveRemoteNotification(
        platform::Application::sharedApplication(), payload);
    platform::DeviceQueue::shared()->record(
        "installTracking", "startupEvent", platform::Value::dictionary({ { "event", "NotificationResume" } }));
    // Only the presence of the key counts: {"forceLogin": false} starts a new login too. Such a
    // payload does not reach handlePushNotification().
    if (payload.isDictionary() && payload.contains("forceLogin")) {
        forceRelogon();
        return;
    }
    QVShellServices::handlePushNotification(payload);
}

void QVAppDelegate::application_didReceiveLocalNotification(const platform::Value& userInfo)
{
    QVShellServices::handleLocalNotification(userInfo);
}

// Re-login and resume

void QVAppDelegate::forceRelogon()
{
    // A login during a resume would reset the data the resume is about to use, so it is put off.
    // The request is a flag, not a count: three calls in this time lead to one login.
    if (m_resumingApp) {
        m_pendingForceRelogon = true;
        return;
    }
    // Keeps the delegate alive to the end of the method, even if the reset lets go of the last
    // other reference; m_loadingVC is still read afterwards.
    Ref<QVAppDelegate> protect { *this };
    resetApplicationData();
    if (m_loadingVC)
        m_loadingVC->login();
}

void QVAppDelegate::pingServerTimestamp()
{
    Weak<QVAppDelegate> weakSelf { this };
    // Three things can resume the game: the reply, a failed request, or the timer set below. The
    // blocks hold the delegate weakly, so one that runs after the delegate is gone does nothing.
    LNetworkRequests::requestTimeWithFinishedBlock_failedBlock(
        [weakSelf](const platform::Value& reply) {
            Ref<QVAppDelegate> self = weakSelf.lock();
            if (!self)
                return;
            // The clock is corrected before resumeGame() starts the game timer. A reply without a
            // numeric "serverTime" leaves the clock alone and still resumes the game.
            if (reply["serverTime"].isNumber())
                LSynchronizedDate::sharedDate().synchronizeWithTimestamp(reply["serverTime"].doubleValue());
            self->resumeGame();
            self->m_resumingApp = false;
            // m_resumingApp has to be false by now, or forceRelogon() would only set the pending
            // flag again. The flag is cleared before the call so that the login runs once.
            if (self->m_pendingForceRelogon) {
                self->m_pendingForceRelogon = false;
                self->forceRelogon();
            }
        },
        [weakSelf](const platform::Error&) {
            Ref<QVAppDelegate> self = weakSelf.lock();
            if (!self)
                return;
            self->resumeGame();
            self->m_resumingApp = false;
        });
    // Resumes anyway when the server is slow; once resumed, the late timer only repeats
    // the harmless steps, so it is cancelled instead.
    if (m_resumeTimer)
        m_resumeTimer->invalidate();
    // The previous timer is cancelled first, so two pings in quick succession leave a single
    // time-out, counted from the later one.
    m_resumeTimer = platform::RunLoop::main().scheduleOnce(kResumeTimeoutSeconds, [weakSelf] {
        if (Ref<QVAppDelegate> self = weakSelf.lock())
            self->resumeTimeoutFired();
    });
}

void QVAppDelegate::resumeTimeoutFired()
{
    // This timer has fired and will not fire again; dropping it here leaves resumeGame() nothing
    // to cancel.
    m_resumeTimer = nullptr;
    resumeGame();
}

void QVAppDelegate::resumeGame()
{
    // Resumed by the answer or by the time-out: either way the time-out has nothing left to
    // do (fired later, it would resume again: a second inactive-time figure, the game timer
    // started in a later background).
    if (m_resumeTimer) {
        m_resumeTimer->invalidate();
        m_resumeTimer = nullptr;
    }
    platform::DeviceQueue::shared()->record("game", "resumed", platform::Value::dictionary());
    hideResumeActivityIndicator();
    LGameTimer::sharedTimer()->startTimer();
    sendInactiveTimeAnalytic();
}

void QVAppDelegate::resetTutorialOverlay()
{
    platform::Services::get<QVTutorialOverlayServices>()->reset();
}

// Activity indicators

void QVAppDelegate::showActivityIndicatorWithMessage(const std::string& message)
{
    if (!m_activityIndicator)
        m_activityIndicator = makeRef<RQActivityIndicatorView>(rotatedApplicationFrame());
    // The resume indicator has precedence. While it is up, the ordinary one is still attached with
    // its message, but hidden.
    bool resumeShowing = m_resumeIndicator && !m_resumeIndicator->dismissed();
    Ref<LViewController> town = platform::Services::get<QVTownScreenServices>()->townScreen();
    // The town screen is preferred as host, then the root controller's view. With neither, as
    // early in launch, nothing is attached.
    platform::View* host = town ? town->view() : (m_rootVC ? m_rootVC->view() : nullptr);
    if (host)
        m_activityIndicator->showIndicatorViewWithMessage_inView(message, *host);
    // Set on every call, in both directions, so that a hidden state left over from an earlier
    // resume does not keep a new message out of sight.
    m_activityIndicator->setHidden(resumeShowing);
}

void QVAppDelegate::hideActivityIndicator()
{
    if (m_activityIndicator)
        m_activityIndicator->dismissIndicatorView();
}

bool QVAppDelegate::isActivityIndicatorHidden() const
{
    // An indicator covered by the resume indicator counts as hidden here, although it has not been
    // dismissed.
    return !m_activityIndicator || m_activityIndicator->dismissed() || m_activityIndicator->isHidden();
}

void QVAppDelegate::showResumeIndicatorWithMessage(const std::string& message)
{
    if (!m_resumeIndicator)
        m_resumeIndicator = makeRef<RQActivityIndicatorView>(rotatedApplicationFrame());
    // Hidden and not dismissed, which is how hideResumeActivityIndicator() later knows that it has
    // to come back.
    if (m_activityIndicator && !m_activityIndicator->dismissed() && !m_activityIndicator->isHidden())
        m_activityIndicator->setHidden(true);
    if (m_rootVC)
        m_resumeIndicator->showIndicatorViewWithMessage_inView(message, *m_rootVC->view());
}

void QVAppDelegate::hideResumeActivityIndicator()
{
    if (m_resumeIndicator)
        m_resumeIndicator->dismissIndicatorView();
    // Brings back only an indicator that was covered. If hideActivityIndicator() was called during
    // the resume, it is dismissed and stays away.
    if (m_activityIndicator && !m_activityIndicator->dismissed() && m_activityIndicator->isHidden())
        m_activityIndicator->setHidden(false);
}

// Player identity

bool QVAppDelegate::isGameCenterAPIAvailable()
{
    // The device's player identity stands in for the platform's, always present here.
    return true;
}

void QVAppDelegate::loginToGameCenter()
{
    Ref<platform::LocalPlayer> player = platform::LocalPlayer::shared();
    // A player who is already authenticated is left alone, so a repeated call sends no second
    // event.
    if (!isGameCenterAPIAvailable() || player->isAuthenticated())
        return;
    // The block holds the player itself, because the answer may come after this method has
    // returned.
    player->authenticate([player](const platform::Error* error) {
        Ref<QVAnalyticsManager> analytics = QVAnalyticsManager::getInstance();
        // Success is read from the player's state and failure from the error, so an answer with
        // neither sends no event. The change of player is announced in every case.
        if (player->isAuthenticated())
            analytics->addEvent_action_name_value_status("GameCenter", "Register", {}, {}, "success");
        QVGameNotifications::notifyGameCenterPlayerChanged(player);
        if (error)
            analytics->addEvent_action_name_value_status("GameCenter", "Register", {}, {}, "fail");
    });
}
