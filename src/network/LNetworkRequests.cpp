/*
 * Builds the game's requests to its server, signs them, and handles their failures and the logging
 * around them. Each builder packs its arguments into a dictionary and ends in one shared creation
 * method, which hands the request to LNetworkManager. The hooks for the manager add the session
 * header and signature, check signed requests and route errors to the main thread. A subclass
 * supplies the app name, key and signature type, and init has to run before requests are built,
 * because it registers the instance and sets the signing key. Session keys and login ids are
 * recorded as secrets and cut from log lines.
 */
#include "network/LNetworkRequests.h"

#include "network/LHTTPOperation.h"
#include "network/LNetworkFault.h"
#include "network/LNetworkJSONRequest.h"
#include "network/LNetworkManager.h"
#include "network/QVLocationConnectionServices.h"
#include "platform/foundation/Services.h"

#include "core/LLogMacro.h"
#include "core/NSBundleVersion.h"
#include "core/NSDateHelpers.h"
#include "core/UIDeviceHelpers.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/SyncRequest.h"

#include <cmath>
#include <mutex>
#include <random>
#include <set>

namespace {

constexpr const char* kLNetworkRequestsLogGroup = "Network";
constexpr const char* kRequestsRedacted = "<redacted>";
// Seconds from 1970 to 1 January 2001, the reference date of request start times.
constexpr double kRequestsReferenceDateOffset = 978307200;

// Guards s_requestsInstance, which init sets, instance() reads and the destructor clears.
std::mutex s_requestsInstanceLock;
// A plain pointer that owns nothing: the object lives as long as others hold references to it, and
// a counted reference here would keep it from ever being destroyed.
LNetworkRequests* s_requestsInstance = nullptr; // cleared by its destructor

// There is one signing key for the process. The first init to run fixes it, and a later instance's
// getSecretKey isn't asked.
std::once_flag s_signingKeyOnce;
// Holds the development key until the first init replaces it, so signingKey() has an answer even
// before set-up.
LNetworkSigningKey s_signingKey = LNetworkSettings::developmentSigningKey();

// Guards the set that secrets() returns. secrets() doesn't take the lock itself, so addSecret,
// redact and reset hold it for as long as they use the reference.
std::mutex s_secretsLock;
std::set<std::string>& secrets()
{
    static std::set<std::string> known;
    return known;
}

// Gives the starting number for signed requests; networkManager_willAddRequest counts up from it,
// and each resetSession draws a new one.
uint32_t randomMessageId()
{
    std::random_device device;
    return static_cast<uint32_t>(device());
}

platform::Value deviceBody(std::initializer_list<std::pair<std::string_view, platform::Value>> entries)
{
    return platform::Value::dictionary(entries);
}

// Turns a login type without a text into an empty string, so the request body still carries its
// entry.
std::string loginTypeText(int32_t type)
{
    return LNetworkRequests::loginTypeString(type).value_or(std::string());
}

// Needs an instance registered by init, because the name comes from the subclass through
// serverMessageAppName.
platform::Value appName()
{
    Ref<LNetworkRequests> api = LNetworkRequests::instance();
    QV_ASSERT(api, "the request API is not set up");
    return platform::Value(api->serverMessageAppName());
}

// True when the position wasn't set by hand, so a request made with a hand-picked location carries
// "sensor" as false.
bool sensorValue()
{
    return !platform::Services::get<QVLocationConnectionServices>()->locationManuallySet();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Instance and set-up

Ref<LNetworkRequests> LNetworkRequests::instance()
{
    // The result is empty before init has run and after the instance is gone, so callers have to
    // test it or insist on it with an assert.
    std::lock_guard lock(s_requestsInstanceLock);
    return s_requestsInstance ? Ref<LNetworkRequests>(*s_requestsInstance) : Ref<LNetworkRequests>();
}

LNetworkRequests::LNetworkRequests() = default;

// Clears the shared pointer only when it points to this object: another instance, made while the
// first was registered, must not unregister the first when it goes.
LNetworkRequests::~LNetworkRequests()
{
    std::lock_guard lock(s_requestsInstanceLock);
    if (s_requestsInstance == this)
        s_requestsInstance = nullptr;
}

// Has to be called on the finished subclass object and not from the base constructor, since
// getSecretKey and serverMessageAppName must reach the subclass; the base versions assert.
void LNetworkRequests::init()
{
    std::call_once(s_signingKeyOnce, [this] { s_signingKey = getSecretKey(); });
    {
        std::lock_guard lock(s_requestsInstanceLock);
        // The first instance keeps the place while it lives. A second one can run init, which
        // resets its own session and sets the headers again, but instance() goes on returning the
        // first.
        if (!s_requestsInstance) {
            s_requestsInstance = this;
            m_isInstance = true;
        }
    }
    // Leaves the object with no session key and a random message id, so the first signed request
    // already has a number to carry.
    resetSession();
    LNetworkManager& manager = LNetworkManager::sharedManager();
    // These headers are the same for all requests and so are set on the shared manager. The
    // session header is put on request by request instead, because its key changes.
    manager.setHeaderValue_forName(serverMessageAppName(), "X-Lorvex-App");
    manager.setHeaderValue_forName(NSBundle::longVersionNumber(), "X-Lorvex-Version");
    manager.setHeaderValue_forName(std::to_string(kClientBuild), "X-Lorvex-Build");
    manager.setHeaderValue_forName(std::to_string(kClientVersion), "X-Lorvex-ReleaseCode");
}

LNetworkSigningKey LNetworkRequests::signingKey()
{
    return s_signingKey;
}

// This method, serverMessageAppName, getSecretKey and getSignatureType are for the subclass to
// supply. The versions here assert, and give back an empty value if execution goes on.
std::optional<std::string> LNetworkRequests::apnsToken() const
{
    QV_ASSERT(false, "Sub class must implement this method");
    return std::nullopt;
}

std::string LNetworkRequests::serverMessageAppName() const
{
    QV_ASSERT(false, "Sub class must implement this method");
    return {};
}

LNetworkSigningKey LNetworkRequests::getSecretKey() const
{
    QV_ASSERT(false, "Sub class must implement this method");
    return {};
}

std::string LNetworkRequests::getSignatureType() const
{
    QV_ASSERT(false, "Sub class must implement this method");
    return {};
}

// An optional hook: what the subclass returns is attached to the request as user info before the
// request goes to the manager. The base returns an empty value.
platform::Value LNetworkRequests::getUserInfoForRequest_relativeUrl_showMessage(
    LNetworkRequest&, std::string_view, bool)
{
    return {};
}

// Called on the main thread with a dictionary of "fault" and "request" when the server has
// answered with a fault. The base ignores it.
void LNetworkRequests::handleErrorPrivate(const platform::Value&)
{
}

// Called on the main thread for an error in LHTTPErrorDomain that came without a readable fault.
// The base ignores it.
void LNetworkRequests::handleNetworkError(const platform::Error&)
{
}

// Forgets the session: while the key is empty, networkManager_willAddRequest sends no session
// header. Message numbering starts again from a new random value.
void LNetworkRequests::resetSession()
{
    m_sessionKey.clear();
    m_messageId = randomMessageId();
}

void LNetworkRequests::setSessionKey(std::string sessionKey)
{
    // Recorded before the move on the next line, which may leave sessionKey empty. From here on
    // the key is also cut from log lines.
    LNetworkRedaction::addSecret(sessionKey);
    m_sessionKey = std::move(sessionKey);
}

// Maps a login type to the short text sent to the server. LLoginIDTypeNone is a caller's mistake
// and trips the assert; other types without a text give nothing, and loginTypeText makes that an
// empty string.
std::optional<std::string> LNetworkRequests::loginTypeString(int32_t type)
{
    QV_ASSERT(type != LLoginIDTypeNone, "Unrecognized LLoginIDType: %d", type);
    switch (type) {
    case LLoginIDTypeDEV:
        return "DEV";
    case LLoginIDTypeCGU:
        return "CGU";
    case LLoginIDTypeGCR:
        return "GCR";
    case LLoginIDTypeFB:
        return "FB";
    default:
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------------------------
// Dispatcher hooks

bool LNetworkRequests::networkManager_willAddRequest(LNetworkManager&, LNetworkRequest& request)
{
    // An empty key means there is no session, so the header is left off instead of being sent
    // empty.
    if (!m_sessionKey.empty())
        request.http().setValue_forHTTPHeaderField(m_sessionKey, "X-Lorvex-Session");
    if (request.signingEnabled()) {
        // Only signed requests use up a number, and it moves on after use: from 41, three signed
        // requests carry "41", "42" and "43", whatever unsigned ones go out in between.
        std::string messageId = std::to_string(m_messageId++);
        request.signWithSecretKey_sessionKey_messageId_type(s_signingKey, m_sessionKey, messageId, getSignatureType());
    }
    return true;
}

// A request that wasn't signed has nothing to check and passes. A signed one is checked with the
// signing key, session key and signature type, the same three inputs that
// networkManager_willAddRequest signs with.
platform::Expected<void> LNetworkRequests::networkManager_validateRequest(LNetworkManager&, LNetworkRequest& request)
{
    if (!request.signingEnabled())
        return {};
    return request.verifySignature_sessionKey_type_error(s_signingKey, m_sessionKey, getSignatureType());
}

void LNetworkRequests::networkManager_finishedRequest(LNetworkManager&, LNetworkRequest&)
{
}

// Sorts a failure into three cases, in this order: a fault described in the JSON answer, an error
// in LHTTPErrorDomain, and the rest. The first two reach the subclass on the main thread; the rest
// are logged and reported with LServerLog.
void LNetworkRequests::networkRequest_didFailWithError(LNetworkRequest& request, const platform::Error& error)
{
    // Both references keep their objects alive past this call, because the main-thread blocks
    // below may run after it has returned.
    Ref<LNetworkRequests> protect { *this };
    Ref<LNetworkRequest> protectRequest { request };
    Ref<LNetworkFault> fault;
    // Only a JSON request that has data is searched for a fault. When none is found, fault stays
    // empty and the error's domain decides what happens.
    if (dynamic_cast<LNetworkJSONRequest*>(&request) && request.data())
        fault = LNetworkFault::faultFromJSONData(*request.data());

    // The start time counts from 2001 and the date from 1970, hence the offset: a start time of 60
    // becomes 978307260, one minute into 2001 in UTC.
    std::string started
        = NSDate::preciseTimeString(platform::Date { request.http().startTime() + kRequestsReferenceDateOffset });
    // The line is redacted after it has been put together, so a recorded secret is caught whether
    // it sits in the URL, the error or the fault.
    LLOG_ERROR(kLNetworkRequestsLogGroup, "%@",
        LNetworkRedaction::redact(platform::stringWithFormat(
            "[LNetworkRequests] Request started at (%@) to URL %@ failed with error: %@\n\tfault: %@", started,
            request.http().url(), error, fault ? fault->description() : std::string("(null)"))));

    if (fault) {
        // Comes before the hand-over to the main thread, so a session the server no longer knows
        // is already dropped when handleErrorPrivate runs.
        handleFault(*fault);
        platform::Value faultAndRequest
            = platform::Value::dictionary({ { "fault", fault }, { "request", protectRequest } });
        platform::RunLoop::performOnMainThread(
            [protect, faultAndRequest] { protect->handleErrorPrivate(faultAndRequest); });
        // The fault takes the place of the HTTP error: handleNetworkError isn't called as well, so
        // one failure reaches the subclass once.
        return;
    }
    if (error.domain == LHTTPErrorDomain) {
        // The block captures its own copy of error, since the reference belongs to the caller and
        // may be gone when the block runs.
        platform::RunLoop::performOnMainThread([protect, error] { protect->handleNetworkError(error); });
        return;
    }
    // Reached with neither a fault nor an HTTP error. The text of the answer goes to the local log
    // only; the report to the server carries the URL and the error.
    std::string response;
    if (request.data())
        response.assign(request.data()->begin(), request.data()->end());
    LLOG_ERROR(kLNetworkRequestsLogGroup, "%@",
        LNetworkRedaction::redact(
            platform::stringWithFormat("Unhandled Error!\n  Response: %@\n  Error: %@", response, error)));
    LServerLog("Request to %@ failed unexpectedly with error %@", request.http().url(), error);
}

// LNetworkFaultEndSession is logged like an unknown error, while LNetworkFaultNoSession and
// LNetworkFaultUnknownUser drop the session. Codes not listed do nothing here but, like the
// others, still reach handleErrorPrivate.
void LNetworkRequests::handleFault(LNetworkFault& fault)
{
    switch (fault.errorCode()) {
    case LNetworkFaultUnknownError:
    case LNetworkFaultEndSession:
        LLOG_ERROR(kLNetworkRequestsLogGroup, "%@",
            LNetworkRedaction::redact(platform::stringWithFormat(
                "Server Fault: %@ (%@)", fault.message().value_or("(null)"), fault.details().value_or("(null)"))));
        break;
    case LNetworkFaultValidationError:
        LLOG_ERROR(kLNetworkRequestsLogGroup, "%@",
            LNetworkRedaction::redact(platform::stringWithFormat("Validation Error: %@ (%@)",
                fault.message().value_or("<no message>"), fault.details().value_or("<no details>"))));
        break;
    case LNetworkFaultNoSession:
    case LNetworkFaultUnknownUser:
        // Requests go out without the session header after this, until setSessionKey is called
        // again.
        resetSession();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Request creation

Ref<LNetworkJSONRequest> LNetworkRequests::
    createJSONNetworkRequestForURL_jsonBody_signingEnabled_showMessage_finishedBlock_failedBlock_requireResponse(
        std::string_view relativeUrl, platform::Value body, bool signingEnabled, bool showMessage,
        FinishedBlock finished, FailedBlock failed, bool requireResponse)
{
    // The builders and the shorter overloads all end here, so a step added here applies to each of
    // their requests.
    LNetworkManager& manager = LNetworkManager::sharedManager();
    Ref<LNetworkJSONRequest> request
        = makeRef<LNetworkJSONRequest>(std::move(finished), std::move(failed), requireResponse);
    // The manager turns a path such as "user/login" into the full URL, so the builders need not
    // know the server.
    request->http().setUrl(manager.buildURL(relativeUrl));
    request->setRequestObject(std::move(body));
    // Has to be set before addRequest, since networkManager_willAddRequest and
    // networkManager_validateRequest both read it to decide about the signature.
    request->setSigningEnabled(signingEnabled);
    // A request can be made with no instance registered and then carries no user info. The
    // subclass sees the request with its URL, body and signing flag already set.
    if (Ref<LNetworkRequests> api = instance())
        request->setUserInfo(api->getUserInfoForRequest_relativeUrl_showMessage(*request, relativeUrl, showMessage));
    manager.addRequest(*request);
    return request;
}

Ref<LNetworkJSONRequest>
LNetworkRequests::createJSONNetworkRequestForURL_jsonBody_signingEnabled_showMessage_finishedBlock_failedBlock(
    std::string_view relativeUrl, platform::Value body, bool signingEnabled, bool showMessage, FinishedBlock finished,
    FailedBlock failed)
{
    // Passes false for requireResponse; the login builder calls the full version itself to pass
    // true.
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_showMessage_finishedBlock_failedBlock_requireResponse(
        relativeUrl, std::move(body), signingEnabled, showMessage, std::move(finished), std::move(failed), false);
}

Ref<LNetworkJSONRequest>
LNetworkRequests::createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
    std::string_view relativeUrl, platform::Value body, bool signingEnabled, FinishedBlock finished, FailedBlock failed)
{
    // Passes false for showMessage; a builder that lets its caller choose, such as the place
    // search, uses the longer form.
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_showMessage_finishedBlock_failedBlock(
        relativeUrl, std::move(body), signingEnabled, false, std::move(finished), std::move(failed));
}

std::string LNetworkRequests::deviceName()
{
    return UIDevice::machine();
}

std::string LNetworkRequests::deviceId()
{
    // A missing id becomes an empty string, so the bodies keep their "deviceId" entry.
    return UIDevice::lorvexUniqueDeviceId().value_or(std::string());
}

std::string LNetworkRequests::deviceSystemVersion()
{
    return UIDevice::systemVersion();
}

// ---------------------------------------------------------------------------------------------
// Builders: users

Ref<LNetworkJSONRequest> LNetworkRequests::requestLoginWithLoginId_loginType_finishedBlock_failedBlock(
    const std::string& loginId, int32_t loginType, FinishedBlock finished, FailedBlock failed)
{
    // Login needs both the app name and the push token from the subclass, so it takes the instance
    // itself instead of calling appName().
    Ref<LNetworkRequests> api = instance();
    QV_ASSERT(api, "the request API is not set up");
    // Recorded before the request exists, so a failure line that quotes the login id is already
    // redacted.
    LNetworkRedaction::addSecret(loginId);
    // Without a push token "deviceToken" is sent as an empty string; the entry is there in either
    // case.
    platform::Value body = deviceBody({
        { "id", loginId },
        { "type", loginTypeText(loginType) },
        { "app", api->serverMessageAppName() },
        { "deviceToken", api->apnsToken().value_or(std::string()) },
        { "deviceType", "IOS" },
        { "deviceName", deviceName() },
        { "deviceId", deviceId() },
        { "deviceSystemVersion", deviceSystemVersion() },
        { "clientVersion", kClientVersion },
        { "clientBuild", kClientBuild },
    });
    // Login goes out unsigned, as registration does, while the other builders below ask for
    // signing. It also passes true for requireResponse.
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_showMessage_finishedBlock_failedBlock_requireResponse(
        "user/login", std::move(body), false, false, std::move(finished), std::move(failed), true);
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestCreateUserLoginId_loginType_finishedBlock_failedBlock(
    const std::string& loginId, int32_t loginType, FinishedBlock finished, FailedBlock failed)
{
    LNetworkRedaction::addSecret(loginId);
    // Unlike login, this sends the locale, and it leaves out the push token and the client's
    // version and build.
    platform::Value body = deviceBody({
        { "id", loginId },
        { "type", loginTypeText(loginType) },
        { "app", appName() },
        { "deviceType", "IOS" },
        { "deviceId", deviceId() },
        { "deviceName", deviceName() },
        { "deviceSystemVersion", deviceSystemVersion() },
        { "locale", platform::Locale::currentIdentifier() },
    });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "user/register", std::move(body), false, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestUserValidationWithID_finishedBlock_failedBlock(
    int64_t userId, FinishedBlock finished, FailedBlock failed)
{
    platform::Value body = platform::Value::dictionary({ { "userId", userId }, { "app", appName() } });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "user/validate", std::move(body), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::linkLogin_ofType_toUserLoginId_userLoginType_finishedBlock_failedBlock(
    const std::string& additionalId, int32_t additionalType, const std::string& currentId, int32_t currentType,
    FinishedBlock finished, FailedBlock failed)
{
    // Both types go through loginTypeText, so LLoginIDTypeNone trips the assert on either side of
    // the link.
    platform::Value body = platform::Value::dictionary({
        { "additionalId", additionalId },
        { "additionalType", loginTypeText(additionalType) },
        { "currentId", currentId },
        { "currentType", loginTypeText(currentType) },
    });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "user/linkLogins", std::move(body), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestExternalIds_ofType_finishedBlock_failedBlock(
    const std::vector<std::string>& externalIds, int32_t type, FinishedBlock finished, FailedBlock failed)
{
    // Starts as an array and not as a null value, so an empty list of ids is sent as an empty
    // array.
    platform::Value ids = platform::Value::array();
    for (const std::string& id : externalIds)
        ids.append(id);
    platform::Value body = platform::Value::dictionary({ { "type", loginTypeText(type) }, { "externalIds", ids } });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "user/getUserIds", std::move(body), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestTestGroupWithFinishedBlock_failedBlock(
    FinishedBlock finished, FailedBlock failed)
{
    // Takes no arguments; the body is an empty dictionary and names no user.
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "user/getTestGroup", platform::Value::dictionary(), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestUserConfigWithUserId_finishedBlock_failedBlock(
    int64_t userId, FinishedBlock finished, FailedBlock failed)
{
    platform::Value body = platform::Value::dictionary({
        { "userId", userId },
        { "app", appName() },
        { "deviceType", "IOS" },
        { "deviceName", deviceName() },
        { "deviceSystemVersion", deviceSystemVersion() },
        { "clientVersion", kClientVersion },
    });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "user/syncConfig", std::move(body), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestNewsletterSignup_userId_finishedBlock_failedBlock(
    const std::string& email, int64_t userId, FinishedBlock finished, FailedBlock failed)
{
    platform::Value body = platform::Value::dictionary({ { "userId", userId }, { "email", email } });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "user/newEmail", std::move(body), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestValidateNewsletterConfirmCode_userId_finishedBlock_failedBlock(
    const std::string& code, int64_t userId, FinishedBlock finished, FailedBlock failed)
{
    platform::Value body = platform::Value::dictionary({ { "userId", userId }, { "validationCode", code } });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "user/validateEmail", std::move(body), true, std::move(finished), std::move(failed));
}

// ---------------------------------------------------------------------------------------------
// Builders: places and neighbours

Ref<LNetworkJSONRequest> LNetworkRequests::requestPlacePopularityChangeWithID_modifier_finishedBlock_failedBlock(
    int64_t placeId, int32_t modifier, FinishedBlock finished, FailedBlock failed)
{
    // The modifier is sent as it comes; being signed, a negative one goes through too.
    platform::Value body = platform::Value::dictionary({ { "poiId", placeId }, { "additionalPopularity", modifier } });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "place/adjustPopularity", std::move(body), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest>
LNetworkRequests::requestPlacesSearch_searchKeyword_searchRadius_showMessage_finishedBlock_failedBlock(
    QVLocationCoordinate2D location, const std::string& keyword, double radius, bool showMessage,
    FinishedBlock finished, FailedBlock failed)
{
    platform::Value body = platform::Value::dictionary({
        { "latitude", location.latitude },
        { "longitude", location.longitude },
    });
    // An empty keyword is left out of the body, and the request then carries just the position,
    // radius and fixed options.
    if (!keyword.empty())
        body.set("keyword", keyword);
    // The whole part only; a radius beyond the integer range is clamped rather than wrapped.
    double whole = std::trunc(radius);
    // A radius of 1500.9 is sent as 1500 and one of 3000000000 as 2147483647. The clamp has to
    // come before the cast, because casting a double outside the range of int32_t is undefined.
    body.set("radius", static_cast<int32_t>(std::clamp(whole, -2147483648.0, 2147483647.0)));
    body.set("showTagVotes", true);
    body.set("sensor", sensorValue());
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_showMessage_finishedBlock_failedBlock(
        "place/search", std::move(body), true, showMessage, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestCategoryVote_selectedCats_nonSelectedCats_finishedBlock_failedBlock(
    int64_t placeId, const platform::Value& selected, const platform::Value& nonSelected, FinishedBlock finished,
    FailedBlock failed)
{
    platform::Value body = platform::Value::dictionary({ { "poiId", placeId } });
    // A null list is left out of the body, while an empty array isn't null and is sent as it is.
    if (!selected.isNull())
        body.set("selectedCategories", selected);
    if (!nonSelected.isNull())
        body.set("nonselectedCategories", nonSelected);
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "place/categorize", std::move(body), true, std::move(finished), std::move(failed));
}

namespace {

// Place selection and check-in send this same body to different paths. A place can be named by its
// id, by a search reference or by both.
platform::Value placeSelectionBody(int64_t placeId, const std::optional<std::string>& searchReference)
{
    platform::Value body = platform::Value::dictionary();
    // An id of 0 stands for none and is left out. The search reference is judged by its presence,
    // so an empty one that was given is still sent.
    if (placeId != 0)
        body.set("poiId", placeId);
    if (searchReference)
        body.set("searchReference", *searchReference);
    body.set("sensor", sensorValue());
    return body;
}

} // namespace

Ref<LNetworkJSONRequest> LNetworkRequests::requestPlaceSelectWithID_searchRef_finishedBlock_failedBlock(
    int64_t placeId, const std::optional<std::string>& searchReference, FinishedBlock finished, FailedBlock failed)
{
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_showMessage_finishedBlock_failedBlock("place/select",
        placeSelectionBody(placeId, searchReference), true, false, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestCheckInWithID_searchRef_finishedBlock_failedBlock(
    int64_t placeId, const std::optional<std::string>& searchReference, FinishedBlock finished, FailedBlock failed)
{
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_showMessage_finishedBlock_failedBlock("place/checkin",
        placeSelectionBody(placeId, searchReference), true, false, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestPlaceDetails_finishedBlock_failedBlock(
    int64_t placeId, FinishedBlock finished, FailedBlock failed)
{
    // The one id is wrapped into an array, and the null value stands for no factual ids.
    return requestPlacesDetailsWithPOIIds_factualIds_finishedBlock_failedBlock(
        platform::Value::array({ placeId }), platform::Value(), std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestPlacesDetailsWithPOIIds_factualIds_finishedBlock_failedBlock(
    const platform::Value& placeIds, const platform::Value& factualIds, FinishedBlock finished, FailedBlock failed)
{
    platform::Value body = platform::Value::dictionary();
    // Place ids come first: the factual ids are looked at only when placeIds is null, so giving
    // both sends "poiIds" alone. With both null the body stays an empty dictionary.
    if (!placeIds.isNull())
        body.set("poiIds", placeIds);
    else if (!factualIds.isNull())
        body.set("factualIds", factualIds);
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "place/details", std::move(body), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest>
LNetworkRequests::requestNeighborSearch_filters_searchRadius_sinceTime_finishedBlock_failedBlock(
    QVLocationCoordinate2D location, const platform::Value& filters, float radius, int64_t sinceTime,
    FinishedBlock finished, FailedBlock failed)
{
    // The number of results is fixed at 10. The radius goes out with its fraction, unlike in the
    // place search, which sends whole numbers.
    platform::Value body = platform::Value::dictionary({
        { "entity", "users" },
        { "filters", filters },
        { "fillRandom", true },
        { "latitude", location.latitude },
        { "longitude", location.longitude },
        { "radius", radius },
        { "numResults", 10 },
        { "sinceTime", sinceTime },
    });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "nearby/get", std::move(body), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest>
LNetworkRequests::requestUpdateNearbyLocation_withEntityId_attributes_finishedBlock_failedBlock(
    QVLocationCoordinate2D location, const std::string& entityId, const platform::Value& attributes,
    FinishedBlock finished, FailedBlock failed)
{
    // The entity is the same "users" that requestNeighborSearch asks for, so the two have to be
    // changed together.
    platform::Value body = platform::Value::dictionary({
        { "entity", "users" },
        { "entityId", entityId },
        { "attributes", attributes },
        { "latitude", location.latitude },
        { "longitude", location.longitude },
    });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "nearby/update", std::move(body), true, std::move(finished), std::move(failed));
}

// ---------------------------------------------------------------------------------------------
// Builders: messages and push

Ref<LNetworkJSONRequest> LNetworkRequests::requestPushNotificationSend_type_toUser_finishedBlock_failedBlock(
    const std::string& message, const std::string& type, int64_t userId, FinishedBlock finished, FailedBlock failed)
{
    // The body carries a list of recipients, so the one user id is wrapped into an array; the
    // badge count is fixed at 1.
    platform::Value body = platform::Value::dictionary({
        { "recipientIds", platform::Value::array({ userId }) },
        { "message", message },
        { "numBadges", 1 },
        { "sound", "" },
        { "type", type },
    });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "push/send", std::move(body), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestMessageSend_type_toUser_finishedBlock_failedBlock(
    const std::string& body, const std::string& type, int64_t userId, FinishedBlock finished, FailedBlock failed)
{
    // The parameter body is the message text and not the request body. The receiving app is this
    // app's own name, so a message can't be addressed to another app from here.
    platform::Value message = platform::Value::dictionary({
        { "fromAppVersion", kClientVersion },
        { "toUserId", userId },
        { "toApp", appName() },
        { "messageType", type },
        { "body", body },
    });
    // The request carries a list of messages under "message", here with a single entry.
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock("messaging/send",
        platform::Value::dictionary({ { "message", platform::Value::array({ message }) } }), true, std::move(finished),
        std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestMessageRetrieve_finishedBlock_failedBlock(
    double sinceTime, FinishedBlock finished, FailedBlock failed)
{
    platform::Value body = platform::Value::dictionary();
    // A negative time, such as -1, means that none was given and leaves the entry out; 0 counts as
    // a time and is sent.
    if (sinceTime >= 0)
        body.set("sinceTime", sinceTime);
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "messaging/retrieve", std::move(body), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestMessageDelete_finishedBlock_failedBlock(
    const std::vector<int64_t>& messageIds, FinishedBlock finished, FailedBlock failed)
{
    // The ids go as an array under the singular key "messageId"; an empty list is sent as an empty
    // array.
    platform::Value ids = platform::Value::array();
    for (int64_t id : messageIds)
        ids.append(id);
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock("messaging/delete",
        platform::Value::dictionary({ { "messageId", ids } }), true, std::move(finished), std::move(failed));
}

// ---------------------------------------------------------------------------------------------
// Builders: utilities, store and data

Ref<LNetworkJSONRequest> LNetworkRequests::requestProfanityFilter_finishedBlock_failedBlock(
    const std::string& text, FinishedBlock finished, FailedBlock failed)
{
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock("util/filterProfanity",
        platform::Value::dictionary({ { "strValue", text } }), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::verifyAppStoreTransaction_finishedBlock_failedBlock(
    const std::string& receipt, FinishedBlock finished, FailedBlock failed)
{
    // Only the receipt comes from the caller; the source and the amount are constants.
    platform::Value body
        = platform::Value::dictionary({ { "receipt", receipt }, { "source", "APL" }, { "amount", 0 } });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "currency/deposit", std::move(body), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestDataGet_finishedBlock_failedBlock(
    const platform::Value& key, FinishedBlock finished, FailedBlock failed)
{
    // The key goes into the body unchanged, in whatever form the caller's value has.
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "data/get", platform::Value::dictionary({ { "key", key } }), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestTimeWithFinishedBlock_failedBlock(
    FinishedBlock finished, FailedBlock failed)
{
    // Asks for signing although the body is empty, so networkManager_validateRequest checks this
    // request like the others.
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "util/checkTime", platform::Value::dictionary(), true, std::move(finished), std::move(failed));
}

// ---------------------------------------------------------------------------------------------
// Redaction

void LNetworkRedaction::addSecret(std::string_view secret)
{
    // Very short texts would cut ordinary words out of lines.
    if (secret.size() < 4)
        return;
    // Being a set, it doesn't grow when the same id logs in again. Entries stay until reset, so an
    // earlier session key is still cut from later lines.
    std::lock_guard lock(s_secretsLock);
    secrets().emplace(secret);
}

std::string LNetworkRedaction::redact(std::string text)
{
    std::lock_guard lock(s_secretsLock);
    for (const std::string& secret : secrets()) {
        for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
            text.replace(at, secret.size(), kRequestsRedacted);
            // Continues behind the inserted text. Searching again from at would never end for a
            // secret contained in it: with "redacted" as the secret, each replacement would bring
            // a new match.
            at += std::char_traits<char>::length(kRequestsRedacted);
        }
    }
    return text;
}

platform::Value LNetworkRedaction::redactedLoginAnswer(const platform::Value& answer)
{
    // Only a dictionary with "session" at its top level needs the replacement; other answers are
    // returned as they are.
    if (!answer.isDictionary() || !answer.contains("session"))
        return answer;
    platform::Value shown = answer;
    shown.set("session", kRequestsRedacted);
    return shown;
}

void LNetworkRedaction::reset()
{
    // After this, redact leaves text unchanged until new secrets are added.
    std::lock_guard lock(s_secretsLock);
    secrets().clear();
}

// ---------------------------------------------------------------------------------------------
// Server log

std::string LServerLogPrefix()
{
    return platform::stringWithFormat(
        "[LServerLog:%@ - v%@] [%@] ", platform::Keychain::kBundleIdentifier, NSBundle::longVersionNumber(), "");
}

void LServerLogV(std::string_view format, std::span<const platform::FormatArg> args)
{
    // The prefix is added here and not in LServerLogPost, so calling that directly sends the text
    // without the app and version.
    LServerLogPost(LServerLogPrefix() + platform::stringWithFormatArgs(format, args));
}

void LServerLogPost(const std::string& text)
{
    std::string url = LNetworkManager::sharedManager().buildURL("util/report");
    // Redacted on the calling thread, so the secrets known at the time of the call are the ones
    // cut out, even if reset runs before the background operation does.
    std::string line = LNetworkRedaction::redact(text);
    platform::OperationQueue::backgroundQueue().addOperation([url = std::move(url), line = std::move(line)] {
        // Fire and forget: a line that cannot be sent is lost.
        (void)platform::SyncRequest::post(
            url, line, { { "Content-Type", "text/plain" } }, platform::SyncRequest::defaultOptions());
    });
}
