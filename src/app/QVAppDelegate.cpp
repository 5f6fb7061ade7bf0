/*
 * Holds the part of the delegate that needs no screen: the process-wide instance, analytics,
 * keychain error reports and the way to the current loader. The instance sits in a process-scoped
 * slot and is made on first request. A keychain error is logged and turned into text on the
 * caller's thread, then posted from a background queue so that the network wait does not block the
 * caller.
 */
#include "app/QVAppDelegate.h"
#include "app/QVRootViewController.h"
#include "platform/foundation/LogGroups.h"
#include "platform/ui/Window.h"

#include "app/QVAppLoader.h"
#include "base/core/LLogMacro.h"
#include "base/core/NSBundleVersion.h"
#include "base/core/QVGameUtilities.h"
#include "base/network/LNetworkFault.h"
#include "base/network/LNetworkManager.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/net/SyncRequest.h"
#include "platform/ui/Screen.h"
#include "view/widgets/QVViewController.h"

namespace {

// The process's: the delegate, its window and its root controller outlive the data reset.
Ref<QVAppDelegate>& sharedAppDelegateSlot()
{
    static platform::SharedSlot<Ref<QVAppDelegate>> slot(platform::SharedSlotScope::Process);
    return slot.value();
}

} // namespace

void QVAppDelegate::releaseAppDelegate()
{
    // Taken out of the slot first, so that the reference is dropped when `old` goes out of scope
    // and not in the middle of changing the slot.
    Ref<QVAppDelegate> old = std::move(sharedAppDelegateSlot());
}

QVAppDelegate::~QVAppDelegate() = default;

Ref<QVAppDelegate> QVAppDelegate::theAppDelegate()
{
    Ref<QVAppDelegate>& shared = sharedAppDelegateSlot();
    if (!shared)
        shared = makeRef<QVAppDelegate>();
    return shared;
}

bool QVAppDelegate::isRunningQAServer()
{
    // The build's environment, unless the settings name another.
    return std::string_view(kServerEnvironment) == "QA" || QVGameUtilities::provider()->isRunningQAServer();
}

void QVAppDelegate::sendInactiveTimeAnalytic()
{
    QVAnalyticsManager::getInstance()->sendInactiveTimeAnalytic();
}

void QVAppDelegate::reportLaunchAnalytics()
{
    if (!m_launchNotificationType)
        return;
    std::string type = std::move(*m_launchNotificationType);
    // Moving the string out leaves the optional still holding a value, so without reset() a second
    // call would send the event again with whatever text was left.
    m_launchNotificationType.reset();
    QVAnalyticsManager::getInstance()->addEvent_action_name_value("PushNotification", "Launch", type, {});
}

std::string QVAppDelegate::keychainErrorReport(const platform::Error& error)
{
    platform::Device device = platform::Device::currentDevice();
    return platform::stringWithFormat("[LKeychainItem] ERROR: %@, code: %d\n\tDEVICE: %@ %@ %@\n\tBUILD: %@",
        error.domain, int(error.code), device.model(), device.systemName(), device.systemVersion(),
        NSBundle::longVersionNumber());
}

void QVAppDelegate::keychainItem_didEncounterError(LKeychainItemWrapper& item, const platform::Error& error)
{
    (void)item;
    LLOG_ERROR(LogGroup::App, "Keychain Error: %@", error);
    std::string report = keychainErrorReport(error);
    // The text is captured by value because the operation can run after this method has returned.
    platform::OperationQueue::backgroundQueue().addOperation([report] { reportErrorToServer(report); });
}

void QVAppDelegate::reportErrorToServer(const std::string& text)
{
    std::string url = LNetworkManager::sharedManager().buildURL("util/report");
    (void)platform::SyncRequest::post(
        url, text, { { "Content-Type", "text/plain" } }, platform::SyncRequest::defaultOptions());
}

Ref<QVAppLoader> QVAppDelegate::currentAppLoader() const
{
    // Calling an empty std::function throws, so an unset source is answered with a null loader.
    return m_appLoaderSource ? m_appLoaderSource() : Ref<QVAppLoader>();
}
