#pragma once

// The player's login to the game server. It registers an account first when this
// device never created one, logs in with the device's login id, keeps the session's
// user id and expiry and hands the session key to the request API. A successful
// login also synchronises the game clock, configures resources, the string table's
// split test and analytics, and writes "user_id" and "test_group" to the user
// defaults. The game's subclass (QVUserConnection) supplies the login id and type.
//
// Failures: only a login the server refuses as "UNKNOWN_USER" registers again (once);
// any other failure, a network error included, fails the login and leaves the account
// as it is. A failed login ends in state -1, from which a new login or a refresh may
// start. Main thread only.

#include "base/network/LNetworkJSONRequest.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/core/LKeychainItemWrapper.h"

inline constexpr const char* LUserConnectionInvalidLoginResponseErrorDomain = "LUserConnection invalid login response";
inline constexpr const char* LUserConnectionRequestCancelledErrorDomain = "LUserConnection request cancelled";

class LUserConnection : public platform::Object {
public:
    using FinishedBlock = std::function<void(const platform::Value& loginAnswer)>;
    using FailedBlock = std::function<void(const platform::Error& error)>;

    static constexpr int32_t kStateReset = 0;
    static constexpr int32_t kStateLoggingIn = 1;
    static constexpr int32_t kStateRefreshing = 2;
    static constexpr int32_t kStateLoggedIn = 3;
    static constexpr int32_t kStateFailed = -1;

    // The one user connection (asserts "LUserConnection instance not allocated!" before one).
    static Ref<LUserConnection> instance();
    // The one user connection, or none.
    static Ref<LUserConnection> existingInstance();

    LUserConnection();
    ~LUserConnection() override;
    // Set-up after construction: becomes the instance (a second is an assertion) and
    // loads the keychain credentials.
    virtual void init();

    // Login
    void loginWithFinishedBlock_failedBlock(FinishedBlock finished, FailedBlock failed);
    void loginWithFinishedBlock_failedBlock_accountCreated(
        FinishedBlock finished, FailedBlock failed, bool accountCreated);
    // A new session key without the rest of the login; in states 3 and -1, and in state
    // 0 after a reset of a connection that had logged in (the renewal after "NO_SESSION").
    void refreshSessionId();
    // State 0: the request API's session is reset, the last error cleared, any request cancelled.
    void reset();
    bool isLoggingIn() const { return m_state == kStateLoggingIn || m_state == kStateRefreshing; }

    // Readers
    int32_t state() const { return m_state; }
    bool accountCreated() const { return m_accountCreated; }
    bool loginAfterAccountCreated() const { return m_loginAfterAccountCreated; }
    int64_t userId() const { return m_userId; }
    int64_t sessionExpiration() const { return m_sessionExpiration; }
    // The error of the last failed login; success once a login has gone through.
    const platform::Expected<void>& lastLoginOutcome() const { return m_lastLoginOutcome; }
    // Seconds since 1 January 2001, the clock of request start times.
    double lastLoginAttemptTime() const { return m_lastLoginAttemptTime; }
    double lastLoginSuccessTime() const { return m_lastLoginSuccessTime; }
    const Ref<LNetworkJSONRequest>& currentRequest() const { return m_currentRequest; }

    // For the subclass (the base asserts "Sub class must implement this")
    virtual std::string loginId();
    virtual int32_t loginIdType();
    virtual void configureBaseResourceURL_manifestURL_testId_groupId(const std::string& resourceURL,
        const std::string& manifestURL, const std::optional<std::string>& testId,
        const std::optional<std::string>& groupId);
    virtual bool enableDebugABTesting() { return false; }
    // After success, in the order of the login's steps.
    virtual void userDidLoginWithResponse(const platform::Value& answer);
    virtual void userDidRegisterWithResponse(const platform::Value& reply);

    // Internal steps
    virtual void loadUserCredsFromKeychain();
    void saveUserCredsToKeychain();
    void cancelRequest();
    void releaseRequest();
    // All checks run; each failed one posts a server log line (the answer's session cut).
    static bool isValidLoginResponse(const platform::Value& answer);
    // A signed 64-bit id given as a number (an integer, or a double with no fraction)
    // or as decimal text; 0 (never a valid id) for anything else, a value outside the
    // signed 64-bit range among them.
    static int64_t int64FromAnswer(const platform::Value& value);
    // Whether a session key may be sent as a header value: visible ASCII only (no
    // blanks, no CR or LF that would start another header), 1 to kMaxSessionKeyLength
    // characters.
    static constexpr size_t kMaxSessionKeyLength = 1024;
    static bool isValidSessionKey(const platform::Value& session);

    // The keychain item of this application's credentials ("<bundle id>.userCredentials").
    static std::string userCredentialsIdentifier();

    // Tests and the data reset of a new process: forgets the instance.
    static void releaseInstance();

protected:
    void setAccountCreated(bool created) { m_accountCreated = created; }
    Ref<LKeychainItemWrapper> userCredentials() const { return m_userCredentials; }

private:
    // The caller of one login call, answered exactly once: finished or failed, or failed
    // as cancelled when a newer login (or a reset) supersedes it.
    struct PendingLogin {
        FinishedBlock finished;
        FailedBlock failed;
        bool answered = false;
    };
    // A later step of the same login (after a registration, or registering again).
    void continueLogin(FinishedBlock finished, FailedBlock failed, bool accountCreated);
    void supersedePendingLogin();
    void startLoginStep(FinishedBlock finished, FailedBlock failed);
    void loginSucceeded(
        uint32_t token, const platform::Value& answer, const FinishedBlock& finished, const FailedBlock& failed);
    void loginFailed(uint32_t token, LNetworkRequest* request, const platform::Error& error,
        const FinishedBlock& finished, const FailedBlock& failed);
    void registerSucceeded(uint32_t token, const platform::Value& reply, FinishedBlock finished, FailedBlock failed);
    void registerFailed(uint32_t token, const platform::Error& error, const FailedBlock& failed);
    void refreshSucceeded(uint32_t token, const platform::Value& answer);
    void refreshFailed(uint32_t token, const platform::Error& error);
    uint32_t advanceToken() { return ++m_requestId; }

    int32_t m_state = kStateReset;
    bool m_accountCreated = false;
    bool m_loginAfterAccountCreated = false;
    bool m_hasLoggedIn = false;
    int64_t m_userId = 0;
    int64_t m_sessionExpiration = 0;
    platform::Expected<void> m_lastLoginOutcome;
    Ref<LNetworkJSONRequest> m_currentRequest;
    std::shared_ptr<PendingLogin> m_pendingLogin;
    uint32_t m_requestId = 0;
    Ref<LKeychainItemWrapper> m_userCredentials;
    double m_lastLoginSuccessTime = 0;
    double m_lastLoginAttemptTime = 0;
};
