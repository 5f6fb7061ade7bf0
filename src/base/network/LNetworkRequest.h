#pragma once

// One game-server request: an operation of the dispatcher's queue that owns one HTTP
// operation, runs after it has ended, and turns its outcome into exactly one call of
// the finished block or the failed block, on the main thread (LNetworkManager).
//
// Signing: a request is signed exactly when its URL's path ends in ".signed". Signing
// adds four headers, the last an HMAC-SHA1 over the session key, a message id and the
// body; the reply must echo the message id and carry its own signature over the body
// as delivered (after inflating). A reply that fails either check is rejected with
// LNetworkRequestSigningErrorDomain 1 (message id) or 2 (signature).

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/TargetAction.h"
#include "platform/foundation/Value.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class LHTTPOperation;

namespace platform {
class Thread;
}

inline constexpr const char* LNetworkRequestSigningErrorDomain = "LNetworkRequestSigningErrorDomain";

enum LNetworkRequestSigningErrorCode : int {
    LNetworkRequestSigningErrorMessageId = 1, // the reply does not echo the request's message id
    LNetworkRequestSigningErrorSignature = 2, // the reply's signature does not match
};

class LNetworkRequest : public platform::Object {
public:
    using FinishedBlock = std::function<void(const platform::Value& response)>;
    using FailedBlock = std::function<void(const platform::Error& error)>;

    static constexpr int kRequestStateInited = 0;
    static constexpr int kRequestStateExecuting = 1;
    static constexpr int kRequestStateFinished = 2;

    // The suffix that marks a signed path, and the headers signing writes and reads.
    static constexpr std::string_view kSignedPathSuffix = ".signed";
    static constexpr const char* kSigMethodHeader = "X-Lorvex-SigMethod";
    static constexpr const char* kSigResponseMethodHeader = "X-Lorvex-SigResponseMethod";
    static constexpr const char* kMessageIdHeader = "X-Lorvex-MessageId";
    static constexpr const char* kSignatureHeader = "X-Lorvex-Signature";
    static constexpr const char* kEchoedMessageIdHeader = "X-Lorvex-Messageid"; // looked up in any case

    // Creation (init, initWithFinishedBlock_failedBlock, initWithTarget_onSuccess_onFailure).
    // The HTTP operation is made here and reports back to this request.
    LNetworkRequest();
    LNetworkRequest(FinishedBlock finished, FailedBlock failed);
    // `success` is void(const platform::Value&) of the target, `failure` void(const
    // platform::Error&); the target is not kept alive.
    template <typename T, typename C, typename S, typename F>
    LNetworkRequest(T& target, S C::*success, F C::*failure)
        : LNetworkRequest(finishedBlockFor(target, success), failedBlockFor(target, failure))
    {
    }
    ~LNetworkRequest() override;

    // The transfer
    LHTTPOperation& http() const { return *m_http; }
    // The reply body, kept when the transfer succeeded (also for error statuses); none
    // when it was empty or went to a file.
    const std::optional<std::vector<uint8_t>>& data() const { return m_data; }
    // The HTTP operation's destination file, for replies written to a file.
    const std::string& path() const { return m_path; }
    // The HTTP operation's run thread.
    const Ref<platform::Thread>& thread() const;
    void setThread(Ref<platform::Thread> thread);

    // Completion (blocks run on the main thread, asynchronously)
    const FinishedBlock& finishedBlock() const { return m_finishedBlock; }
    void setFinishedBlock(FinishedBlock block) { m_finishedBlock = std::move(block); }
    const FailedBlock& failedBlock() const { return m_failedBlock; }
    void setFailedBlock(FailedBlock block) { m_failedBlock = std::move(block); }
    // Free for the request's creator.
    const platform::Value& userInfo() const { return m_userInfo; }
    void setUserInfo(platform::Value userInfo) { m_userInfo = std::move(userInfo); }

    // Running, on the main thread once the transfer's outcome has been taken there.
    void start();
    // The dispatcher's: runs once, on the main thread, right after the finished or
    // failed hook has taken the transfer's outcome.
    void setOutcomeHandler(std::function<void()> handler) { m_outcomeHandler = std::move(handler); }
    // Turns the reply into the completion; each kind of request has its own.
    virtual void main();
    // Only marks the request: the transfer goes on, and a cancelled request skips main().
    void cancel() { m_cancelled.store(true, std::memory_order_release); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    bool isConcurrent() const { return true; }
    bool isExecuting() const { return state() == kRequestStateExecuting; }
    bool isFinished() const { return state() == kRequestStateFinished; }
    int state() const;
    // Moves forward only (assertion).
    void setState(int newState);
    // Seconds since 1 January 2001, when the request's own operation started and ended.
    double startTime() const { return m_startTime.load(std::memory_order_acquire); }
    double endTime() const { return m_endTime.load(std::memory_order_acquire); }
    // {"requestDidFail": cancelled, "requestTime": end - start, "requestHTTPTime": the
    // transfer's total time}
    platform::Value requestInfo() const;

    // Signing
    bool signingEnabled() const;
    // Adds or removes the ".signed" suffix of the URL's path (at most one).
    void setSigningEnabled(bool enabled);
    // type + "&" + Base64(HMAC-SHA1(key, sessionKey + messageId + data)); an empty
    // session key contributes nothing.
    static std::string signature_secretKey_sessionKey_messageId_type(std::span<const uint8_t> data,
        std::span<const uint8_t> key, std::string_view sessionKey, std::string_view messageId, std::string_view type);
    // Adds the four signing headers over the body as it will be sent. Signing must be on.
    void signWithSecretKey_sessionKey_messageId_type(
        std::span<const uint8_t> key, std::string_view sessionKey, std::string_view messageId, std::string_view type);
    // Checks the reply of a successful transfer: the echoed message id, then the
    // signature (compared in constant time). Signing must be on.
    platform::Expected<void> verifySignature_sessionKey_type_error(
        std::span<const uint8_t> key, std::string_view sessionKey, std::string_view type) const;

    // "ClassName (URL)"
    std::string description() const override;

protected:
    virtual const char* className() const { return "LNetworkRequest"; }
    // Runs where the transfer ended (the network thread for the dispatcher's requests)
    // once a successful transfer's reply is in data(), before the outcome goes to the
    // main thread, unless the request was cancelled by then: heavy work on the reply
    // (parsing) done here keeps the main thread free. It may touch only the request's
    // own reply state, which nothing reads until the outcome has been taken.
    virtual void prepareResponse() { }
    // Subclasses' main() hands their outcome to the main thread with these; unset
    // blocks are not called.
    void scheduleFinishedBlock(platform::Value response) const;
    void scheduleFailedBlock(platform::Error error) const;

private:
    template <typename T, typename C, typename S> static FinishedBlock finishedBlockFor(T& target, S C::*success)
    {
        platform::TargetAction<const platform::Value&> action(target, success);
        return [action](const platform::Value& response) { action.invoke(response); };
    }
    template <typename T, typename C, typename F> static FailedBlock failedBlockFor(T& target, F C::*failure)
    {
        platform::TargetAction<const platform::Error&> action(target, failure);
        return [action](const platform::Error& error) { action.invoke(error); };
    }

    // The HTTP operation's blocks, wherever they run: the reply is kept and prepared
    // there, then the outcome goes to the main thread without making that thread wait.
    static void transferEnded(Ref<LNetworkRequest> request, platform::Expected<void> outcome);
    // The transfer's outcome, on the main thread.
    void httpFinished();
    void httpFailed(const platform::Error& error);
    void outcomeTaken();

    Ref<LHTTPOperation> m_http;
    std::optional<std::vector<uint8_t>> m_data;
    std::string m_path;
    FinishedBlock m_finishedBlock;
    FailedBlock m_failedBlock;
    platform::Value m_userInfo;
    std::function<void()> m_outcomeHandler;

    mutable std::mutex m_stateLock;
    int m_state = kRequestStateInited;
    std::atomic<bool> m_cancelled { false };
    std::atomic<double> m_startTime { 0 };
    std::atomic<double> m_endTime { 0 };
};
