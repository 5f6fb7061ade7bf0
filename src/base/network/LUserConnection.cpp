/*
 * Logs the device in to the game server and keeps its session. When m_accountCreated is false a
 * login registers an account first, then sends the login request; a valid answer sets the session
 * key, user id, clock and test group before the caller is told. Each request carries a token, and
 * its reply may change the connection only while that token equals m_requestId. A PendingLogin
 * holds the caller's callbacks so that they are answered at most once across all steps. init must
 * run before instance, and a subclass supplies the login id, its type and the resource setup.
 */
#include "base/network/LUserConnection.h"

#include "base/network/LHTTPOperation.h"
#include "base/network/LNetworkFault.h"
#include "base/network/LNetworkManager.h"
#include "base/network/LNetworkRequests.h"
#include "base/network/QVAnalyticsConnectionServices.h"
#include "base/network/QVSplitTestKeyServices.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Services.h"

#include "base/core/LKeychainItemWrapper.h"
#include "base/core/LLogMacro.h"
#include "base/core/LSynchronizedDate.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/SyncRequest.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr const char* kAccountCreatedKey = "accountCreated";

// Does not own the object; s_owner does. Both are set by init, and this one is also cleared by the
// destructor so that it cannot dangle.
LUserConnection* s_instance = nullptr;
Ref<LUserConnection> s_owner; // the instance lives for the process

// An empty string counts as present; only values that are not strings become nullopt.
std::optional<std::string> optionalText(const platform::Value& value)
{
    if (value.isString())
        return value.stringValue();
    return std::nullopt;
}

std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    // For "  ab " first is 2 and the last non-blank is 3, so 3 - 2 + 1 = 2 characters are kept.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A login refused because the server does not know this device's account.
bool isUnknownUserFault(LNetworkRequest* request)
{
    // Without reply data, as after a network error, nothing shows that the account is unknown, so
    // the answer is false.
    if (!request || !request->data())
        return false;
    return LNetworkFault::faultFromJSONData(*request->data())->errorCode() == LNetworkFaultUnknownUser;
}

Ref<LNetworkRequests> requestAPI()
{
    Ref<LNetworkRequests> api = LNetworkRequests::instance();
    QV_ASSERT(api, "the request API is not set up");
    return api;
}

} // namespace

Ref<LUserConnection> LUserConnection::instance()
{
    QV_ASSERT(s_instance, "LUserConnection instance not allocated!");
    return Ref<LUserConnection>(*s_instance);
}

// For callers that may run before init or after releaseInstance: gives an empty reference where
// instance() would assert.
Ref<LUserConnection> LUserConnection::existingInstance()
{
    return s_instance ? Ref<LUserConnection>(*s_instance) : Ref<LUserConnection>();
}

// Cancelling first also drops m_currentRequest, whose callbacks hold a reference to this
// connection. Without that the two could keep each other alive after s_owner is cleared.
void LUserConnection::releaseInstance()
{
    if (s_instance)
        s_instance->cancelRequest();
    s_instance = nullptr;
    s_owner = nullptr;
}

LUserConnection::LUserConnection() = default;

LUserConnection::~LUserConnection()
{
    if (s_instance == this)
        s_instance = nullptr;
}

// The object takes ownership of itself through s_owner, so it outlives the reference its creator
// holds, until releaseInstance.
void LUserConnection::init()
{
    QV_ASSERT(!s_instance, "LUserConnection instance already allocated!");
    s_instance = this;
    s_owner = Ref<LUserConnection>(*this);
    loadUserCredsFromKeychain();
}

std::string LUserConnection::userCredentialsIdentifier()
{
    return std::string(platform::Keychain::kBundleIdentifier) + ".userCredentials";
}

void LUserConnection::loadUserCredsFromKeychain()
{
    m_userCredentials = LKeychainItemWrapper::initWithIdentifier_accessGroup_serviceName(
        userCredentialsIdentifier(), std::nullopt, std::nullopt);
    // This flag decides whether the next login starts by registering or goes straight to the login
    // request.
    m_accountCreated = m_userCredentials->getValue()[kAccountCreatedKey].boolValue();
}

void LUserConnection::saveUserCredsToKeychain()
{
    if (!m_userCredentials)
        loadUserCredsFromKeychain();
    m_userCredentials->setValue(platform::Value::dictionary({ { kAccountCreatedKey, m_accountCreated } }));
}

// ---------------------------------------------------------------------------------------------
// Login

void LUserConnection::loginWithFinishedBlock_failedBlock(FinishedBlock finished, FailedBlock failed)
{
    loginWithFinishedBlock_failedBlock_accountCreated(std::move(finished), std::move(failed), false);
}

void LUserConnection::loginWithFinishedBlock_failedBlock_accountCreated(
    FinishedBlock finished, FailedBlock failed, bool accountCreated)
{
    // Must run before m_pendingLogin is replaced, or the earlier caller would never hear that its
    // login was dropped.
    supersedePendingLogin();
    auto caller = std::make_shared<PendingLogin>(PendingLogin { std::move(finished), std::move(failed) });
    m_pendingLogin = caller;
    // Every step of this login answers through these: the first answer wins, any later
    // one (a reply that raced past a cancellation) is dropped.
    FinishedBlock once = [caller](const platform::Value& answer) {
        // answered is set before the block runs, so a callback that starts a new login is not also
        // told that this one was cancelled. The block is moved out and the other one cleared,
        // which frees whatever they captured.
        if (caller->answered)
            return;
        caller->answered = true;
        FinishedBlock block = std::move(caller->finished);
        caller->failed = nullptr;
        if (block)
            block(answer);
    };
    FailedBlock onceFailed = [caller](const platform::Error& error) {
        if (caller->answered)
            return;
        caller->answered = true;
        FailedBlock block = std::move(caller->failed);
        caller->finished = nullptr;
        if (block)
            block(error);
    };
    continueLogin(std::move(once), std::move(onceFailed), accountCreated);
}

// Starts the next request of the same login. It does not call supersedePendingLogin, because the
// pending caller is the one still being served and would be told of a cancellation.
void LUserConnection::continueLogin(FinishedBlock finished, FailedBlock failed, bool accountCreated)
{
    cancelRequest();
    m_state = kStateLoggingIn;
    m_loginAfterAccountCreated = accountCreated;
    startLoginStep(std::move(finished), std::move(failed));
}

// A cancelled request never calls back, so its caller is told here, once, on a later
// pass of the main loop (never from inside the new login call).
void LUserConnection::supersedePendingLogin()
{
    std::shared_ptr<PendingLogin> pending = std::move(m_pendingLogin);
    if (!pending || pending->answered)
        return;
    // Marking it answered now, before the delayed call, makes any reply that arrives in between a
    // no-op in the wrappers.
    pending->answered = true;
    FailedBlock failed = std::move(pending->failed);
    pending->finished = nullptr;
    if (failed) {
        platform::RunLoop::main().perform(
            [failed] { failed(platform::Error(LUserConnectionRequestCancelledErrorDomain, 0)); });
    }
}

// Sends one request, login or registration, depending on m_accountCreated. The token is captured
// by the callbacks, which compare it with m_requestId to see whether a newer step, a cancel or a
// refresh has taken over.
void LUserConnection::startLoginStep(FinishedBlock finished, FailedBlock failed)
{
    std::string id = loginId();
    int32_t type = loginIdType();
    uint32_t token = advanceToken();
    m_lastLoginAttemptTime = platform::wallTimeSinceReferenceDate();
    Ref<LUserConnection> self { *this };

    if (m_accountCreated) {
        // The request is reached through a weak reference: the connection holds it.
        auto sent = std::make_shared<Weak<LNetworkJSONRequest>>();
        m_currentRequest = LNetworkRequests::requestLoginWithLoginId_loginType_finishedBlock_failedBlock(
            id, type,
            [self, token, finished, failed](
                const platform::Value& answer) { self->loginSucceeded(token, answer, finished, failed); },
            [self, token, finished, failed, sent](const platform::Error& error) {
                // The locked reference keeps the request alive through loginFailed, which reads
                // the reply data and then releases m_currentRequest.
                Ref<LNetworkJSONRequest> request = sent->lock();
                self->loginFailed(token, request.get(), error, finished, failed);
            });
        *sent = m_currentRequest;
        return;
    }
    m_currentRequest = LNetworkRequests::requestCreateUserLoginId_loginType_finishedBlock_failedBlock(
        id, type,
        [self, token, finished, failed](
            const platform::Value& reply) { self->registerSucceeded(token, reply, finished, failed); },
        [self, token, failed](const platform::Error& error) { self->registerFailed(token, error, failed); });
}

// A stale answer changes nothing in the connection. It is still passed to the callbacks, whose
// wrappers drop it if the caller has already been answered.
void LUserConnection::loginSucceeded(
    uint32_t token, const platform::Value& answer, const FinishedBlock& finished, const FailedBlock& failed)
{
    bool current = token == m_requestId;
    if (!isValidLoginResponse(answer)) {
        platform::Error error(LUserConnectionInvalidLoginResponseErrorDomain, 0);
        if (current) {
            m_lastLoginOutcome = error;
            releaseRequest();
            // Failed, not stuck "logging in": a new login or a refresh may follow.
            m_state = kStateFailed;
        }
        if (failed)
            failed(error);
        return;
    }
    // The session key, user id and state are in place before finished runs, so the caller can rely
    // on them inside its callback.
    if (current) {
        releaseRequest();
        m_lastLoginOutcome = platform::Expected<void>();
        m_lastLoginSuccessTime = platform::wallTimeSinceReferenceDate();
        m_state = kStateLoggedIn;
        m_hasLoggedIn = true;
        userDidLoginWithResponse(answer);
    }
    if (finished)
        finished(answer);
}

void LUserConnection::loginFailed(uint32_t token, LNetworkRequest* request, const platform::Error& error,
    const FinishedBlock& finished, const FailedBlock& failed)
{
    // Whatever the actual error, a stale failure is reported as a cancellation and leaves the
    // state and the last outcome to the request that replaced it.
    if (token != m_requestId) {
        if (failed)
            failed(platform::Error(LUserConnectionRequestCancelledErrorDomain, 0));
        return;
    }
    m_lastLoginOutcome = error;
    bool unknownUser = isUnknownUserFault(request);
    releaseRequest();
    // Only an account the server no longer knows is made again; any other failure (a
    // network error, maintenance) must not replace the player's account with a new one.
    if (unknownUser && !m_loginAfterAccountCreated) {
        // Clearing the flag makes the next step register. The longest run is login, register,
        // login: registerSucceeded passes true, so a second unknown-user answer skips this branch
        // and ends in kStateFailed instead of looping.
        m_accountCreated = false;
        continueLogin(finished, failed, false);
        return;
    }
    m_state = kStateFailed;
    if (failed)
        failed(error);
}

void LUserConnection::registerSucceeded(
    uint32_t token, const platform::Value& reply, FinishedBlock finished, FailedBlock failed)
{
    if (token != m_requestId) {
        // Superseded: its caller hears of the cancellation (once, see supersedePendingLogin).
        if (failed)
            failed(platform::Error(LUserConnectionRequestCancelledErrorDomain, 0));
        return;
    }
    releaseRequest();
    m_lastLoginOutcome = platform::Expected<void>();
    // Set in memory only at this point; userDidLoginWithResponse writes it to the keychain once
    // the login that follows has succeeded.
    m_accountCreated = true;
    userDidRegisterWithResponse(reply);
    continueLogin(std::move(finished), std::move(failed), true);
}

void LUserConnection::registerFailed(uint32_t token, const platform::Error& error, const FailedBlock& failed)
{
    // The caller is told first. If its callback starts a new login, the token moves on and the
    // check below keeps this old failure from overwriting the new login's state.
    if (failed)
        failed(error);
    if (token != m_requestId)
        return;
    releaseRequest();
    m_lastLoginOutcome = error;
    m_state = kStateFailed;
}

// Runs all the checks instead of stopping at the first failure, so the server log names each
// problem in a bad answer. The logged text is the redacted form of the answer.
bool LUserConnection::isValidLoginResponse(const platform::Value& answer)
{
    std::string shown = platform::toJSON(LNetworkRedaction::redactedLoginAnswer(answer));
    bool valid = true;
    // int64FromAnswer returns 0 for a missing or unreadable number too, so this also catches
    // those.
    if (int64FromAnswer(answer["userId"]) == 0) {
        LServerLog("InvalidLoginResponse: userId is 0 (%@)", shown);
        valid = false;
    }
    const platform::Value& resourceURL = answer["resourceUrl"];
    const platform::Value& manifestURL = answer["resourceManifestUrl"];
    // Resources are fetched over the web only: another scheme could reach local files.
    bool manifestOK = !manifestURL.isString() || manifestURL.stringValue().empty()
        || platform::SyncRequest::hasAllowedScheme(manifestURL.stringValue());
    if (!resourceURL.isString() || resourceURL.stringValue().empty()
        || !platform::SyncRequest::hasAllowedScheme(resourceURL.stringValue()) || !manifestOK) {
        LServerLog("InvalidLoginResponse: baseResourceURL is invalid (%@)", shown);
        valid = false;
    }
    if (!isValidSessionKey(answer["session"])) {
        LServerLog("InvalidLoginResponse: session is invalid (%@)", shown);
        valid = false;
    }
    return valid;
}

bool LUserConnection::isValidSessionKey(const platform::Value& session)
{
    if (!session.isString())
        return false;
    const std::string& key = session.stringValue();
    if (key.empty() || key.size() > kMaxSessionKeyLength)
        return false;
    // Accepts 0x21 to 0x7e, printable ASCII without the space, so line breaks and control
    // characters are refused. Bytes from 0x80 up fail whether char is signed or not: they are
    // either negative or above the limit.
    return std::all_of(key.begin(), key.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// Reads an integer that may arrive as a JSON number or as text. Anything that is not exactly an
// int64 gives 0, so callers cannot tell a real 0 from a bad value: 42, 42.0 and "42" give 42,
// while 42.5, "42x" and "" give 0.
int64_t LUserConnection::int64FromAnswer(const platform::Value& value)
{
    if (value.type() == platform::Value::Type::Int)
        return value.longLongValue();
    if (value.type() == platform::Value::Type::UInt) {
        uint64_t number = value.unsignedLongLongValue();
        return number <= uint64_t(std::numeric_limits<int64_t>::max()) ? int64_t(number) : 0;
    }
    if (value.isDouble()) {
        // 2^63 is the first double past the range; every double below it with no
        // fraction is exact as an int64.
        double number = value.doubleValue();
        constexpr double kLimit = 9223372036854775808.0;
        // The lower bound is inclusive because -2^63 is itself an int64, while +2^63 is not. The
        // check has to precede the cast, which is undefined for values out of range.
        if (std::isfinite(number) && number == std::trunc(number) && number >= -kLimit && number < kLimit)
            return static_cast<int64_t>(number);
        return 0;
    }
    if (value.isString()) {
        const std::string& text = value.stringValue();
        int64_t number = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // Requiring the parse to end at the last character rejects trailing text, and a number too
        // large for int64 sets the error.
        if (error == std::errc() && end == text.data() + text.size())
            return number;
    }
    return 0;
}

// Applies an answer that isValidLoginResponse has accepted. The session key and user id are stored
// first, so the subclass's resource setup and the services called after it already find them.
void LUserConnection::userDidLoginWithResponse(const platform::Value& answer)
{
    saveUserCredsToKeychain();
    requestAPI()->setSessionKey(answer["session"].stringValue());
    m_userId = int64FromAnswer(answer["userId"]);
    m_sessionExpiration = int64FromAnswer(answer["sessionExpireAt"]);
    LSynchronizedDate::sharedDate().synchronizeWithTimestamp(answer["serverTime"].doubleValue());

    std::optional<std::string> testId = optionalText(answer["testId"]);
    std::optional<std::string> groupId = optionalText(answer["groupId"]);
    // Debug settings replace the server's test or group, each on its own. A value that is blank
    // after trimming leaves the server's choice in place. This comes before the ids are used, so
    // the resources, key suffix and saved test group all agree.
    if (enableDebugABTesting()) {
        Ref<platform::UserDefaults> defaults = platform::UserDefaults::standardUserDefaults();
        if (std::string forced = trimmed(defaults->objectForKey("debug_force_test_id").stringValue()); !forced.empty())
            testId = forced;
        if (std::string forced = trimmed(defaults->objectForKey("debug_force_group_id").stringValue()); !forced.empty())
            groupId = forced;
    }
    configureBaseResourceURL_manifestURL_testId_groupId(
        answer["resourceUrl"].stringValue(), answer["resourceManifestUrl"].stringValue(), testId, groupId);

    platform::Services::get<QVSplitTestKeyServices>()->setKeySuffixForTest_group(testId, groupId);
    const platform::Value& control = answer["analyticsControl"];
    platform::Services::get<QVAnalyticsConnectionServices>()->setFromAnalyticsControl(m_userId,
        control["enabled"].boolValue(), control["enabledEvents"], control["disabledEvents"], control["realtimeEvents"]);

    LLOG_INFO(LogGroup::Login, "User logged in; userId = %lld", static_cast<long long>(m_userId));

    Ref<platform::UserDefaults> defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setObject_forKey(platform::stringWithFormat("%lld", static_cast<long long>(m_userId)), "user_id");
    // Stored as "test:group"; with test "t1" and no group the text is "t1:(null)".
    defaults->setObject_forKey(
        platform::stringWithFormat("%@:%@", testId.value_or("(null)"), groupId.value_or("(null)")), "test_group");
    defaults->synchronize();
}

// Does nothing here. registerSucceeded calls it after setting m_accountCreated and before the
// login that follows.
void LUserConnection::userDidRegisterWithResponse(const platform::Value&)
{
}

// Called again for each login step and refresh, so an implementation must return the same id for a
// registration and the login after it.
std::string LUserConnection::loginId()
{
    QV_ASSERT(false, "Sub class must implement this");
    return {};
}

int32_t LUserConnection::loginIdType()
{
    QV_ASSERT(false, "Sub class must implement this");
    return 0;
}

void LUserConnection::configureBaseResourceURL_manifestURL_testId_groupId(
    const std::string&, const std::string&, const std::optional<std::string>&, const std::optional<std::string>&)
{
    QV_ASSERT(false, "Sub class must implement");
}

// ---------------------------------------------------------------------------------------------
// Refresh, reset and the request in flight

void LUserConnection::refreshSessionId()
{
    // A login or refresh already under way is left alone, so repeated calls send one request.
    // After reset a refresh is allowed only if a login has succeeded before. In each of these
    // states the previous request has been released, so m_currentRequest can be overwritten.
    bool renewable = m_state == kStateLoggedIn || m_state == kStateFailed || (m_state == kStateReset && m_hasLoggedIn);
    if (!renewable)
        return;
    // The old session is dropped before the new login request is built.
    requestAPI()->resetSession();
    m_state = kStateRefreshing;
    uint32_t token = advanceToken();
    Ref<LUserConnection> self { *this };
    m_currentRequest = LNetworkRequests::requestLoginWithLoginId_loginType_finishedBlock_failedBlock(
        loginId(), loginIdType(),
        [self, token](const platform::Value& answer) { self->refreshSucceeded(token, answer); },
        [self, token](const platform::Error& error) { self->refreshFailed(token, error); });
}

// Takes only the new session key and checks nothing else in the answer; the user id, resources and
// test group from the full login stay as they are.
void LUserConnection::refreshSucceeded(uint32_t token, const platform::Value& answer)
{
    if (token != m_requestId)
        return;
    releaseRequest();
    m_lastLoginOutcome = platform::Expected<void>();
    const platform::Value& session = answer["session"];
    if (isValidSessionKey(session)) {
        requestAPI()->setSessionKey(session.stringValue());
        m_lastLoginSuccessTime = platform::wallTimeSinceReferenceDate();
        m_state = kStateLoggedIn;
        return;
    }
    LServerLog("Invalid login response: %@", platform::toJSON(LNetworkRedaction::redactedLoginAnswer(answer)));
    m_state = kStateFailed;
}

// A refresh has no caller to tell, so the result is kept in m_lastLoginOutcome and the state, from
// which refreshSessionId may be tried again.
void LUserConnection::refreshFailed(uint32_t token, const platform::Error& error)
{
    if (token != m_requestId)
        return;
    releaseRequest();
    m_lastLoginOutcome = error;
    m_state = kStateFailed;
}

// Drops the session and tells a waiting caller of the cancellation, but keeps the account flag,
// the user id and m_hasLoggedIn, so a refresh can follow. Works without the request API, which
// requestAPI() would assert on.
void LUserConnection::reset()
{
    supersedePendingLogin();
    m_state = kStateReset;
    if (Ref<LNetworkRequests> api = LNetworkRequests::instance())
        api->resetSession();
    m_lastLoginOutcome = platform::Expected<void>();
    cancelRequest();
}

void LUserConnection::cancelRequest()
{
    // The token moves on before the cancel, so a callback that still arrives from the old request
    // is seen as stale. The request is moved into a local reference, which keeps it alive while it
    // is being cancelled.
    advanceToken();
    if (Ref<LNetworkJSONRequest> request = std::move(m_currentRequest))
        request->cancel();
}

// For a request that has already answered: drops the reference without cancelling and leaves the
// token as it is.
void LUserConnection::releaseRequest()
{
    m_currentRequest = nullptr;
}
