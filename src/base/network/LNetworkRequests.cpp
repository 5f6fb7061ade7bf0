/*
 * Queues JSON requests to the game server with the shared LNetworkManager and serves as that
 * manager's delegate while they run. init() must follow construction because it calls virtual
 * methods; it records the object as the current instance, which the static builders look up, and
 * sets the manager's headers. The hooks then add the session key, sign requests with a running
 * message id, verify replies to signed requests, and sort failures into server faults, HTTP errors
 * and unexpected errors. The session key and message counter are shared by these steps, and some
 * faults reset both.
 */
#include "base/network/LNetworkRequests.h"

#include "base/network/LNetworkRequestBodies.h"
#include "platform/foundation/LogGroups.h"

#include "base/network/LHTTPOperation.h"
#include "base/network/LNetworkFault.h"
#include "base/network/LNetworkJSONRequest.h"
#include "base/network/LNetworkManager.h"
#include "base/network/QVLocationConnectionServices.h"
#include "platform/foundation/Services.h"

#include "base/core/LLogMacro.h"
#include "base/core/NSBundleVersion.h"
#include "base/core/NSDateHelpers.h"
#include "base/core/UIDeviceHelpers.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"

#include <mutex>
#include <random>

namespace {

std::mutex s_requestsInstanceLock;
// Does not own the object. A Ref here would keep it alive, so the destructor that clears this
// pointer would not run.
LNetworkRequests* s_requestsInstance = nullptr; // cleared by its destructor

std::once_flag s_signingKeyOnce;
// Replaced by the first init() in the process and kept from then on, even when a later instance
// takes over.
LNetworkSigningKey s_signingKey = LNetworkSettings::developmentSigningKey();

// Gives a session's message ids an arbitrary starting point, so the count does not restart at the
// same value after a reset.
uint32_t randomMessageId()
{
    std::random_device device;
    return static_cast<uint32_t>(device());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pieces of bodies shared by the request families

namespace LNetworkRequestBodies {

platform::Value deviceBody(std::initializer_list<std::pair<std::string_view, platform::Value>> entries)
{
    return platform::Value::dictionary(entries);
}

// An unnamed type such as 9 gives an empty string here, so bodies can take the result without a
// check; 0 hits the assertion in loginTypeString() first.
std::string loginTypeText(int32_t type)
{
    return LNetworkRequests::loginTypeString(type).value_or(std::string());
}

// Asks the current instance, so a body that carries the name can be built only after init() has
// run and while that object lives.
platform::Value appName()
{
    Ref<LNetworkRequests> api = LNetworkRequests::instance();
    QV_ASSERT(api, "the request API is not set up");
    return platform::Value(api->serverMessageAppName());
}

bool sensorValue()
{
    // Negated: a location set by hand gives false, one from the device gives true.
    return !platform::Services::get<QVLocationConnectionServices>()->locationManuallySet();
}

} // namespace LNetworkRequestBodies

// ---------------------------------------------------------------------------------------------
// Instance and set-up

Ref<LNetworkRequests> LNetworkRequests::instance()
{
    // The destructor and init() change the pointer under this same lock. The Ref is made before
    // the lock is released, and an empty Ref tells the caller that no instance is set up.
    std::lock_guard lock(s_requestsInstanceLock);
    return s_requestsInstance ? Ref<LNetworkRequests>(*s_requestsInstance) : Ref<LNetworkRequests>();
}

LNetworkRequests::LNetworkRequests() = default;

LNetworkRequests::~LNetworkRequests()
{
    std::lock_guard lock(s_requestsInstanceLock);
    // A later init() may have moved the pointer to another object, which has to stay registered
    // when this one goes.
    if (s_requestsInstance == this)
        s_requestsInstance = nullptr;
}

void LNetworkRequests::init()
{
    // Runs before the instance lock is taken, so the subclass's getSecretKey() may itself call
    // instance(). A second object's init() skips this and keeps the key already read.
    std::call_once(s_signingKeyOnce, [this] { s_signingKey = getSecretKey(); });
    {
        // The latest made takes over: after a data reset the old one may still be held by a
        // request in flight, and must not leave the new game without a request API when it goes.
        std::lock_guard lock(s_requestsInstanceLock);
        if (s_requestsInstance && s_requestsInstance != this)
            s_requestsInstance->m_isInstance = false;
        s_requestsInstance = this;
        m_isInstance = true;
    }
    // The lock is released by now. serverMessageAppName() below is subclass code that may call
    // instance(), and a std::mutex cannot be locked again by the thread that holds it.
    resetSession();
    LNetworkManager& manager = LNetworkManager::sharedManager();
    manager.setHeaderValue_forName(serverMessageAppName(), "X-Lorvex-App");
    manager.setHeaderValue_forName(NSBundle::longVersionNumber(), "X-Lorvex-Version");
    manager.setHeaderValue_forName(std::to_string(kClientBuild), "X-Lorvex-Build");
    manager.setHeaderValue_forName(std::to_string(kClientVersion), "X-Lorvex-ReleaseCode");
}

LNetworkSigningKey LNetworkRequests::signingKey()
{
    return s_signingKey;
}

std::optional<std::string> LNetworkRequests::apnsToken() const
{
    // The return value below matters only where a failed assertion does not stop the program; the
    // same holds for the next three methods.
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

platform::Value LNetworkRequests::getUserInfoForRequest_relativeUrl_showMessage(
    LNetworkRequest&, std::string_view, bool)
{
    return {};
}

void LNetworkRequests::handleErrorPrivate(const platform::Value&)
{
}

void LNetworkRequests::handleNetworkError(const platform::Error&)
{
}

// Key and counter change together: the next request carries no session header, and its message id
// comes from the new random start. init() uses this as well as handleFault().
void LNetworkRequests::resetSession()
{
    m_sessionKey.clear();
    m_messageId = randomMessageId();
}

void LNetworkRequests::setSessionKey(std::string sessionKey)
{
    // Registered before the key is stored, so log lines can be redacted from its first use. It
    // also has to precede the move, which leaves the parameter's content unspecified.
    LNetworkRedaction::addSecret(sessionKey);
    m_sessionKey = std::move(sessionKey);
}

std::optional<std::string> LNetworkRequests::loginTypeString(int32_t type)
{
    // LLoginIDTypeNone is a caller's error, while other unknown numbers quietly reach the default
    // case and give no value.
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
    // Depends on the session alone, so unsigned requests carry the header too; before login it is
    // left out.
    if (!m_sessionKey.empty())
        request.http().setValue_forHTTPHeaderField(m_sessionKey, "X-Lorvex-Session");
    if (request.signingEnabled()) {
        // The id is used first and then advanced: with the counter at 41, this request is signed
        // with "41" and the next with "42". Unsigned requests use up no id, and after 4294967295
        // the counter wraps to 0.
        std::string messageId = std::to_string(m_messageId++);
        request.signWithSecretKey_sessionKey_messageId_type(s_signingKey, m_sessionKey, messageId, getSignatureType());
    }
    return true;
}

platform::Expected<void> LNetworkRequests::networkManager_validateRequest(LNetworkManager&, LNetworkRequest& request)
{
    // A request sent unsigned is accepted without a check. For the others, key, session key and
    // type come from the same sources as in networkManager_willAddRequest(), and the two must stay
    // in step or replies will fail to verify.
    if (!request.signingEnabled())
        return {};
    return request.verifySignature_sessionKey_type_error(s_signingKey, m_sessionKey, getSignatureType());
}

void LNetworkRequests::networkManager_finishedRequest(LNetworkManager&, LNetworkRequest&)
{
}

void LNetworkRequests::networkRequest_didFailWithError(LNetworkRequest& request, const platform::Error& error)
{
    // Both objects are held for the whole method, and the blocks posted below keep what they need
    // beyond it, since they may run after the caller has let go.
    Ref<LNetworkRequests> protect { *this };
    Ref<LNetworkRequest> protectRequest { request };
    Ref<LNetworkFault> fault;
    // A fault is looked for only in a JSON request that received data. A body that yields no fault
    // leaves this null, and the error is then sorted by its domain.
    if (dynamic_cast<LNetworkJSONRequest*>(&request) && request.data())
        fault = LNetworkFault::faultFromJSONData(*request.data());

    std::string started
        = NSDate::preciseTimeString(platform::Date { request.http().startTime() + platform::kReferenceDateSince1970 });
    // Redaction is applied to the finished text, so it also covers secrets that arrive inside the
    // URL, the error or the fault's description.
    LLOG_ERROR(LogGroup::Network, "%@",
        LNetworkRedaction::redact(platform::stringWithFormat(
            "[LNetworkRequests] Request started at (%@) to URL %@ failed with error: %@\n\tfault: %@", started,
            request.http().url(), error, fault ? fault->description() : std::string("(null)"))));

    if (fault) {
        // A fault outranks the error's domain: an HTTP error whose body holds a fault goes to
        // handleErrorPrivate() and not to handleNetworkError(). handleFault() comes first, so a
        // session it resets is already gone when the game reacts.
        handleFault(*fault);
        platform::Value faultAndRequest
            = platform::Value::dictionary({ { "fault", fault }, { "request", protectRequest } });
        platform::RunLoop::performOnMainThread(
            [protect, faultAndRequest] { protect->handleErrorPrivate(faultAndRequest); });
        return;
    }
    if (error.domain == LHTTPErrorDomain) {
        platform::RunLoop::performOnMainThread([protect, error] { protect->handleNetworkError(error); });
        return;
    }
    // Reached with neither a fault nor an HTTP error. The raw reply is copied as text for the log
    // and stays empty when no data came.
    std::string response;
    if (request.data())
        response.assign(request.data()->begin(), request.data()->end());
    LLOG_ERROR(LogGroup::Network, "%@",
        LNetworkRedaction::redact(
            platform::stringWithFormat("Unhandled Error!\n  Response: %@\n  Error: %@", response, error)));
    LServerLog("Request to %@ failed unexpectedly with error %@", request.http().url(), error);
}

void LNetworkRequests::handleFault(LNetworkFault& fault)
{
    switch (fault.errorCode()) {
    case LNetworkFaultUnknownError:
    case LNetworkFaultEndSession:
        LLOG_ERROR(LogGroup::Network, "%@",
            LNetworkRedaction::redact(platform::stringWithFormat(
                "Server Fault: %@ (%@)", fault.message().value_or("(null)"), fault.details().value_or("(null)"))));
        break;
    case LNetworkFaultValidationError:
        LLOG_ERROR(LogGroup::Network, "%@",
            LNetworkRedaction::redact(platform::stringWithFormat("Validation Error: %@ (%@)",
                fault.message().value_or("<no message>"), fault.details().value_or("<no details>"))));
        break;
    // The server does not accept the session or user, so the stored key is dropped and later
    // requests go out without it. The codes above are only logged and leave the session as it is.
    case LNetworkFaultNoSession:
    case LNetworkFaultUnknownUser:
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
    LNetworkManager& manager = LNetworkManager::sharedManager();
    Ref<LNetworkJSONRequest> request
        = makeRef<LNetworkJSONRequest>(std::move(finished), std::move(failed), requireResponse);
    // URL, body, signing flag and user info are all set before addRequest(), because the delegate
    // hook reads the signing flag to decide whether to sign.
    request->http().setUrl(manager.buildURL(relativeUrl));
    request->setRequestObject(std::move(body));
    request->setSigningEnabled(signingEnabled);
    // The request is queued even when no instance exists; it then simply has no user info.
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
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_showMessage_finishedBlock_failedBlock_requireResponse(
        relativeUrl, std::move(body), signingEnabled, showMessage, std::move(finished), std::move(failed), false);
}

Ref<LNetworkJSONRequest>
LNetworkRequests::createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
    std::string_view relativeUrl, platform::Value body, bool signingEnabled, FinishedBlock finished, FailedBlock failed)
{
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_showMessage_finishedBlock_failedBlock(
        relativeUrl, std::move(body), signingEnabled, false, std::move(finished), std::move(failed));
}

std::string LNetworkRequests::deviceName()
{
    return UIDevice::machine();
}

std::string LNetworkRequests::deviceId()
{
    return UIDevice::lorvexUniqueDeviceId();
}

std::string LNetworkRequests::deviceSystemVersion()
{
    return UIDevice::systemVersion();
}
