/*
 * Implements the service interfaces through which lower layers reach the application shell, and
 * registers them along with the game's other services and screens. The adapters that need the app
 * delegate hold it weakly and fall back or do nothing once it is gone. The network indicator's
 * state sits in two file-level atomics, shared by the indicator service and the static methods at
 * the end. Notification calls are passed straight to the game's notification service.
 */
#include "app/QVShellServices.h"

#include "app/QVAppDelegate.h"
#include "app/QVAppLoadStepServices.h"
#include "app/QVAppLocationServices.h"
#include "app/QVAppPurchaseInterfaceServices.h"
#include "app/QVAppStartupPopupServices.h"
#include "app/QVAppTownScreenServices.h"
#include "app/QVLoadingViewController.h"
#include "app/QVRootViewController.h"
#include "base/network/LNetworkActivityIndicatorServices.h"
#include "base/network/LNetworkFault.h"
#include "base/network/QVAppDelegateConnectionServices.h"
#include "base/network/resources/LAudioResourceCacheServices.h"
#include "base/network/resources/LResourceConnectionServices.h"
#include "base/network/resources/UIImageAssetServices.h"
#include "game/model/analytics/QVAlertPresenterServices.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTableSplitTestKeys.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVSaveGameBackgroundTask.h"
#include "game/social/notifications/QVAppleNotificationService.h"
#include "game/store/services/QVStoreTrainServices.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/services/DeviceQueue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "screens/panels/checkin/QVCheckinScreens.h"
#include "screens/panels/debug/QVDebugSettings.h"
#include "screens/panels/detail/QVDetailScreens.h"
#include "screens/panels/levels/QVLevelScreens.h"
#include "screens/panels/social/QVSocialScreens.h"
#include "screens/panels/tutorial/QVTutorialHooks.h"
#include "screens/store/QVStoreViewController.h"
#include "screens/town/QVIsoWorldServices.h"
#include "screens/town/QVTownServices.h"
#include "screens/town/ai/QVCrowdGoals.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVImageGenerator.h"
#include "screens/travel/dreams/QVDreamCompleteViewController.h"
#include "screens/travel/trains/QVTrainViewController.h"
#include "screens/travel/tutorial/QVTutorialTravelHooks.h"
#include "view/engine/director/CCEngineRenderingServices.h"
#include "view/uilib/LModalDialog.h"
#include "view/world/textures/LTResourcePath.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr const char* kCloudStoreClassName = "NSUbiquitousKeyValueStore";

class ShellConnectionServices final : public QVAppDelegateConnectionServices {
public:
    explicit ShellConnectionServices(QVAppDelegate& delegate)
        : m_delegate(&delegate)
    {
    }
    // Read from the delegate's class, not through m_delegate, so it does not depend on the weak
    // reference.
    std::optional<std::string> apnsToken() const override { return QVAppDelegate::apnsToken(); }
    void trackRegistration(const std::string& userId) override
    {
        // Registration tracking amounts to an entry in the device's record, with the user id as
        // its one value.
        platform::DeviceQueue::shared()->record(
            "installTracking", "registration", platform::Value::dictionary({ { "userId", userId } }));
    }
    void setNetworkFault(LNetworkFault& fault) override
    {
        // The fault is handed over as a counted reference, so the delegate can keep it after this
        // call. Without a delegate it is dropped.
        if (Ref<QVAppDelegate> delegate = m_delegate.lock())
            delegate->setNetworkFault(Ref<LNetworkFault>(fault));
    }

private:
    // Weak, so that a registered service does not keep the delegate alive.
    Weak<QVAppDelegate> m_delegate;
};

// Kept outside the indicator object, which is made anew by each registerServices(), so the last
// state carries over. Atomic, so that setting and asking may happen on different threads.
std::atomic<bool> s_networkActive { false };
std::atomic<bool> s_networkActivityRecorded { true };

// The phone shows a spinner in its status bar; here the device's record says so.
class ShellNetworkActivityIndicator final : public LNetworkActivityIndicatorServices {
public:
    void setNetworkActivityIndicatorVisible(bool visible) override
    {
        // Stored before the recording switch is tested, so isNetworkActive() stays right while
        // recording is off. With recording on, each call adds an entry, even when the value has
        // not changed.
        s_networkActive.store(visible, std::memory_order_release);
        if (s_networkActivityRecorded.load(std::memory_order_acquire))
            platform::DeviceQueue::shared()->record(
                "statusBar", "networkActivityIndicator", platform::Value::dictionary({ { "visible", visible } }));
    }
};

// Serves one alert: a click passes the button index to the caller's function, and the dismissal
// tells the presenter to let this object go.
class ShellAlertDelegate final : public platform::Object, public platform::AlertViewDelegate {
public:
    ShellAlertDelegate(std::function<void(int)> clicked, std::function<void(ShellAlertDelegate&)> done)
        : m_clicked(std::move(clicked))
        , m_done(std::move(done))
    {
    }
    void alertView_clickedButtonAtIndex(platform::AlertView&, int32_t index) override
    {
        // The index is passed on unchanged; an empty function means the caller does not care which
        // button was clicked.
        if (m_clicked)
            m_clicked(index);
    }
    void alertView_didDismissWithButtonIndex(platform::AlertView&, int32_t) override
    {
        // m_done erases the presenter's reference, which may be the last one. Without this local
        // reference the object, and the function it is running, would be destroyed in the middle
        // of the call.
        Ref<ShellAlertDelegate> protect { *this };
        if (m_done)
            m_done(*this);
    }

private:
    std::function<void(int)> m_clicked;
    std::function<void(ShellAlertDelegate&)> m_done;
};

class ShellAlertPresenter final : public QVAlertPresenterServices {
public:
    void showAlert(const Alert& alert, std::function<void(int buttonIndex)> clicked) override
    {
        // The alert holds its delegate weakly: the presenter keeps it until the alert is gone.
        Weak<ShellAlertPresenter> weakSelf { this };
        // The callback holds the presenter weakly, since a strong reference would close a cycle:
        // the presenter owns the delegate, which owns the callback. It also copes with a presenter
        // replaced by a new registration while the alert is up. The entry is found by address, so
        // other open alerts keep their delegates.
        auto delegate = makeRef<ShellAlertDelegate>(std::move(clicked), [weakSelf](ShellAlertDelegate& done) {
            if (Ref<ShellAlertPresenter> self = weakSelf.lock())
                std::erase_if(self->m_delegates, [&](const Ref<ShellAlertDelegate>& d) { return d.get() == &done; });
        });
        m_delegates.push_back(delegate);
        // An empty second title gives an alert with the cancel button alone.
        std::vector<std::string> others;
        if (!alert.otherButtonTitle.empty())
            others.push_back(alert.otherButtonTitle);
        auto view = makeRef<platform::AlertView>(
            alert.title.value_or(""), alert.message, delegate.get(), alert.cancelButtonTitle, others);
        view->show();
    }

private:
    std::vector<Ref<ShellAlertDelegate>> m_delegates;
};

// Hands out task numbers and writes each begin and end to the device's record; no background time
// is requested from a system.
class ShellBackgroundTaskHost final : public QVBackgroundTaskHost {
public:
    explicit ShellBackgroundTaskHost(QVAppDelegate& delegate)
        : m_delegate(&delegate)
    {
    }
    uint32_t beginBackgroundTaskWithExpirationHandler(std::function<void()> expirationHandler) override
    {
        (void)expirationHandler; // the desktop never takes background time back
        // Counted up before use, so a new host's first task is 1 and the next 2, while 0 remains
        // the answer of activeTaskId() when the delegate is gone.
        uint32_t task = ++m_lastTask;
        platform::DeviceQueue::shared()->record(
            "application", "beginBackgroundTask", platform::Value::dictionary({ { "task", int64_t(task) } }));
        return task;
    }
    void endBackgroundTask(uint32_t taskId) override
    {
        platform::DeviceQueue::shared()->record(
            "application", "endBackgroundTask", platform::Value::dictionary({ { "task", int64_t(taskId) } }));
    }
    // Asks the delegate for the task it holds; m_lastTask merely tells which number was given out
    // last.
    int32_t activeTaskId() const override
    {
        Ref<QVAppDelegate> delegate = m_delegate.lock();
        return delegate ? int32_t(delegate->activeTaskId()) : 0;
    }

private:
    Weak<QVAppDelegate> m_delegate;
    // Starts again at 0 with each new host, so task numbers can repeat in the record after the
    // services are registered anew.
    uint32_t m_lastTask = 0;
};

class ShellRootViewControllerServices final : public LRootViewControllerServices {
public:
    explicit ShellRootViewControllerServices(QVAppDelegate& delegate)
        : m_delegate(&delegate)
    {
    }
    platform::View* rootView() override
    {
        // Before the root controller exists, or after the delegate is gone, the base class
        // answers. Asking the root controller for its view can load it, and with that settle
        // whether the intro movie is shown.
        Ref<QVAppDelegate> delegate = m_delegate.lock();
        if (delegate && delegate->rootVC())
            return delegate->rootVC()->view();
        return LRootViewControllerServices::rootView();
    }

private:
    Weak<QVAppDelegate> m_delegate;
};

// The town's sharing (a pet's arrival) goes to the root controller's tweet sheet.
class ShellShareServices final : public QVTownShareServices {
public:
    explicit ShellShareServices(QVAppDelegate& delegate)
        : m_delegate(&delegate)
    {
    }
    void displayTwitterUIWithText_image_reason(
        const std::string& text, const Ref<platform::Image>& image, const std::string& reason) override
    {
        // Without a delegate or root controller the request is dropped, and the caller is not
        // told.
        Ref<QVAppDelegate> delegate = m_delegate.lock();
        if (delegate && delegate->rootVC())
            delegate->rootVC()->displayTwitterUIWithText_image_reason(text, image, reason);
    }

private:
    Weak<QVAppDelegate> m_delegate;
};

} // namespace

// Each call makes new adapters around the delegate passed in, so a repeat after a data reset
// begins with no alert delegates held and task numbers from 1. The adapters come first, then the
// services of the game and its engine, then most of the screens.
void QVShellServices::registerServices(QVAppDelegate& delegate)
{
    platform::Services::set<QVAppDelegateConnectionServices>(makeRef<ShellConnectionServices>(delegate));
    platform::Services::set<LNetworkActivityIndicatorServices>(makeRef<ShellNetworkActivityIndicator>());
    platform::Services::set<QVAlertPresenterServices>(makeRef<ShellAlertPresenter>());
    platform::Services::set<QVBackgroundTaskHost>(makeRef<ShellBackgroundTaskHost>(delegate));
    platform::Services::set<LRootViewControllerServices>(makeRef<ShellRootViewControllerServices>(delegate));
    platform::Services::set<QVTownShareServices>(makeRef<ShellShareServices>(delegate));
    // The fault handler needs a loading screen to act on, so the delegate must have made it before
    // this call; otherwise no handler is set here.
    if (Ref<QVLoadingViewController> loading = delegate.loadingVC())
        platform::Services::set<QVLoadingScreenConnectionServices>(makeRef<QVLoadingScreenFaultHandler>(*loading));
    // Called for its effect alone; the returned instance is not used.
    QVDebugSettings::instance();
    // The device offers a cloud key-value store (the stand-in's shared cloud folder).
    if (!platform::Class::named(kCloudStoreClassName))
        platform::Class::registerClass(kCloudStoreClassName, "NSObject", nullptr);
    // What the game registers before its first login: the login answer's resource URLs for
    // the cache, its split-test key for the string table, sounds and textures from the cache,
    // the analytics, the engine's labels and sprites, the train bonuses of the store.
    LResourceConnectionServices::registerShared();
    LStringTableSplitTestKeys::registerShared();
    LAudioResourceCacheServices::registerShared();
    UIImageAssetServices::registerShared();
    LTResourceCacheTextureServices::registerShared();
    QVAnalyticsManager::registerServices();
    CCEngineRenderingServices::install();
    QVStoreTrainServices::registerServices();
    QVAppTownScreenServices::registerServices();
    QVTownBrains::registerServices();
    QVIsoWorldServices::registerServices();
    QVTownImageGeneratorServices::registerServices();
    QVAppLoadStepServices::registerServices();
    QVAppPurchaseInterfaceServices::registerServices(delegate);
    QVAppLocationServices::registerServices(delegate);
    QVAppStartupPopupServices::registerServices();
    QVLevelScreens::registerScreens();
    QVDetailScreens::registerScreens();
    QVCheckinScreens::registerScreens();
    QVDreamScreens::registerScreens();
    QVTutorialHooks::registerServices();
    QVTutorialTravelHooks::registerServices();
    QVStoreScreens::registerScreens();
    QVTrainScreens::registerScreens();
    // Looks the application delegate up when the function runs instead of capturing the parameter:
    // the stored function then holds no reference to it, and does nothing when there is no
    // delegate.
    QVSocialScreens::registerScreens([] {
        if (Ref<QVAppDelegate> app = QVAppDelegate::theAppDelegate())
            app->forceRelogon();
    });
}

// Gives the last value set through the indicator service, whether or not that change was recorded;
// false before the first one.
bool QVShellServices::isNetworkActive()
{
    return s_networkActive.load(std::memory_order_acquire);
}

void QVShellServices::setNetworkActivityRecorded(bool recorded)
{
    // Affects later changes only. If the indicator came on while recording was off, switching
    // recording on adds no entry until the next change.
    s_networkActivityRecorded.store(recorded, std::memory_order_release);
}

void QVShellServices::scheduleAllLocalNotifications()
{
    QVAppleNotificationService::instance()->scheduleAllLocalNotifications();
}

void QVShellServices::cancelAllLocalNotifications()
{
    QVAppleNotificationService::instance()->cancelAllLocalNotifications();
}

// The payload is passed on untouched. Push and local notifications have separate handlers in the
// service, so the caller has to pick the method that fits where the notification came from.
void QVShellServices::handlePushNotification(const platform::Value& payload)
{
    QVAppleNotificationService::instance()->handlePushNotificationInfo_withApplication(payload);
}

void QVShellServices::handleLocalNotification(const platform::Value& userInfo)
{
    QVAppleNotificationService::instance()->handleLocalNotificationInfo_withApplication(userInfo);
}
