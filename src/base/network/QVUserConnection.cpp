/*
 * Adds the game's share to the login that LUserConnection drives: the identity to log in with, a
 * second place to find the account flag, and the services told of each outcome. The overrides for
 * loading credentials and for a finished login or registration run the base step first and then
 * add their own. One shared connection is created under a lock and is also registered as the base
 * class's instance, so the two have to be dropped together.
 */
#include "base/network/QVUserConnection.h"

#include "base/network/LNetworkRequests.h"
#include "base/network/QVAnalyticsConnectionServices.h"
#include "base/network/QVAppDelegateConnectionServices.h"
#include "base/network/resources/QVResourceConnectionServices.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"

#include "base/core/LCrashReporter.h"
#include "base/core/LKeychainWrapper.h"
#include "base/core/LSharedKeychain.h"
#include "base/core/NSBundleVersion.h"
#include "base/core/QVGameUtilities.h"
#include "platform/foundation/UserDefaults.h"

#include <mutex>

namespace {

// Guards the shared connection in both instance() and resetInstance(). It is held while init()
// runs and is not recursive, so nothing init() reaches, the credential loading included, may call
// instance().
std::mutex s_lock;
// The connection and its registration as the one LUserConnection: the data reset
// drops both together, so the next instance() registers afresh.
struct SharedConnection {
    Ref<QVUserConnection> connection;
    SharedConnection() = default;
    // Not copyable, because a copy's destructor would release the base instance while the original
    // still held the connection.
    SharedConnection(const SharedConnection&) = delete;
    SharedConnection& operator=(const SharedConnection&) = delete;
    ~SharedConnection()
    {
        // An empty holder leaves the base instance alone; after resetInstance() there is nothing
        // left to release here.
        if (connection)
            LUserConnection::releaseInstance();
    }
};

Ref<QVUserConnection>& sharedConnection()
{
    static platform::SharedSlot<SharedConnection> slot;
    return slot.value().connection;
}

// Ids may arrive as text or as numbers, and both come out as text. A missing value takes the
// fallback.
std::string textOr(const platform::Value& value, const char* fallback)
{
    if (value.isString())
        return value.stringValue();
    if (value.isNumber())
        return value.description();
    return fallback;
}

} // namespace

Ref<QVUserConnection> QVUserConnection::instance()
{
    std::lock_guard lock(s_lock);
    Ref<QVUserConnection>& shared = sharedConnection();
    if (!shared) {
        shared = makeRef<QVUserConnection>();
        shared->init();
    }
    return shared;
}

void QVUserConnection::resetInstance()
{
    std::lock_guard lock(s_lock);
    // The base must forget the connection too, or the next instance() would register a second one
    // and hit the assertion. A caller still holding a reference keeps the old object alive.
    releaseInstance();
    sharedConnection() = nullptr;
}

std::string QVUserConnection::loginId()
{
    return LSharedKeychain::sharedKeychain()->lorvexUUID();
}

int32_t QVUserConnection::loginIdType()
{
    return LLoginIDTypeCGU;
}

void QVUserConnection::configureBaseResourceURL_manifestURL_testId_groupId(const std::string& resourceURL,
    const std::string& manifestURL, const std::optional<std::string>& testId, const std::optional<std::string>& groupId)
{
    platform::Services::get<QVResourceConnectionServices>()->configureWithBaseURL_manifestURL_testId_testGroup(
        resourceURL, manifestURL, testId, groupId);
}

void QVUserConnection::loadUserCredsFromKeychain()
{
    LUserConnection::loadUserCredsFromKeychain();
    // The current credentials win; the legacy keychain entry is read only when they show no
    // account.
    if (accountCreated())
        return;
    platform::Expected<platform::Value> legacy
        = LKeychainWrapper::getDictionaryForKey_andAppName_error(kLegacyCredentialsKey, kLegacyApplicationName);
    // A failed read or a missing flag leaves the account as not created, so the next login
    // registers first. A true flag prevents a second registration. It is set in memory only;
    // nothing is saved to the keychain here.
    if (const platform::Value* flag = legacy ? legacy->find("lyAccountCreated") : nullptr)
        setAccountCreated(flag->boolValue());
}

std::string QVUserConnection::crashReportApplicationData(const platform::Value& answer)
{
    // Absent values still print, keeping the five lines in place: an answer with only "userId" 42
    // ends in "User ID:         42" and "Test Group:      (none),(none)".
    std::string text;
    text += platform::stringWithFormat("Code Version:    %@\n", NSBundle::longVersionNumber());
    text += platform::stringWithFormat("Data Version:    %@\n",
        textOr(platform::UserDefaults::standardUserDefaults()->objectForKey("build_id"), "(null)"));
    text += platform::stringWithFormat("Language:        %@\n", QVGameUtilities::language());
    text += platform::stringWithFormat("User ID:         %@\n", textOr(answer["userId"], "(null)"));
    text += platform::stringWithFormat(
        "Test Group:      %@,%@\n", textOr(answer["testId"], "(none)"), textOr(answer["groupId"], "(none)"));
    return text;
}

void QVUserConnection::userDidLoginWithResponse(const platform::Value& answer)
{
    LUserConnection::userDidLoginWithResponse(answer);
    LCrashReporter::sharedReporter().setApplicationData(crashReportApplicationData(answer));
    platform::Services::get<QVAnalyticsConnectionServices>()->sendInactiveTimeAnalytic();
}

void QVUserConnection::userDidRegisterWithResponse(const platform::Value& reply)
{
    LUserConnection::userDidRegisterWithResponse(reply);
    // A reply without a usable "userId" is still reported, with empty text.
    platform::Services::get<QVAppDelegateConnectionServices>()->trackRegistration(textOr(reply["userId"], ""));
}
