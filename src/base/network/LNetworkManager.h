#pragma once

// The one request dispatcher. It knows the named servers and the selected one, the
// headers every request carries, the "Network" thread whose run loop drives every
// transfer, and one operation queue that runs at most four operations at once.
//
// The life of a request (LNetworkRequest):
//   addRequest (caller's thread; the main thread in the game): the delegate's will-add
//     hook may refuse it ("LNetworkErrorDomain" 2) or add headers and sign it; the
//     common headers are merged in; the transfer is queued.
//   The transfer runs on the network thread, which also parses a successful reply
//     (JSON), then posts the outcome to the main thread and goes on; neither thread
//     ever waits for the other. On the main thread a failure goes to
//     requestFailed_withError, a success to validateResponse_error (the delegate's
//     check, then the status code: "LNetworkErrorDomain" 1 at 300 or more). A rejected
//     reply cancels the request.
//   Right after, still on the main thread, the request's own step runs: it schedules
//     its finished or failed block (asynchronously, on the main thread), the delegate's
//     finished hook is told, and the request gives up its place in the queue.
// Exactly one of the two blocks runs, always on the main thread, unless the request's
// owner cancelled it and its transfer succeeded.

#include "base/network/LNetworkManagerDelegate.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpTransfer.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

class LHTTPOperation;
class LNetworkRequest;
class LNetworkServer;

namespace platform {
class OperationQueue;
class Thread;
} // namespace platform

inline constexpr const char* LNetworkErrorDomain = "LNetworkErrorDomain";

enum LNetworkErrorCode : int {
    LNetworkErrorBadStatus = 1, // the reply's status was 300 or more; user info: status line, URL
    LNetworkErrorRequestRefused = 2, // the delegate's will-add hook refused the request
};
// In the user info of an LNetworkErrorBadStatus error: the reply's status code, and the
// code of the server fault its body names (LNetworkFaultCode), when it names a known one
// other than "UNKNOWN_ERROR".
inline constexpr const char* LNetworkErrorStatusCodeKey = "LNetworkStatusCode";
inline constexpr const char* LNetworkErrorFaultCodeKey = "LNetworkFaultCode";

class LNetworkManager final : public platform::Object {
public:
    static constexpr int kMaxConcurrentOperationCount = 4;

    // The one dispatcher, made on first use and never released.
    static LNetworkManager& sharedManager();
    // Only sharedManager() creates one; a second is an assertion.
    LNetworkManager();
    ~LNetworkManager() override;

    // The delegate (not kept alive): any platform::Object that is also an
    // LNetworkManagerDelegate. Hooks are called only while it lives.
    template <typename T> void setDelegate(T* delegate)
    {
        static_assert(std::is_base_of_v<platform::Object, T>, "the delegate is a platform::Object");
        static_assert(std::is_base_of_v<LNetworkManagerDelegate, T>, "the delegate is an LNetworkManagerDelegate");
        setDelegateObject(delegate, delegate);
    }
    void setDelegate(std::nullptr_t) { setDelegateObject(nullptr, nullptr); }
    // Identity only; may be gone.
    LNetworkManagerDelegate* delegate() const;

    // Servers
    // Keeps the server under its name, replacing one of the same name.
    void addServer(LNetworkServer& server);
    // Selects the named server; false (selection unchanged) when there is none.
    bool useServer(std::string_view name);
    Ref<LNetworkServer> server() const;
    std::map<std::string, Ref<LNetworkServer>> servers() const;
    // The path resolved against the selected server's base URL; the path alone when no
    // server is selected (the transfer then fails).
    std::string buildURL(std::string_view path) const;
    // Relative resolution of a URL reference against a base URL (RFC 3986, 5.2).
    static std::string resolveURL(std::string_view baseURL, std::string_view reference);

    // Headers common to all requests ("User-Agent", the application's headers)
    platform::Value headers() const;
    // Replaces a value under the same name in any letter case.
    void setHeaderValue_forName(std::string_view value, std::string_view name);
    // The common headers overlaid by the request's own (which win, in any letter case).
    platform::Value mergeHeaders(const platform::Value& requestHeaders) const;
    // The same for lists of fields: the common ones the request does not name, in their
    // order, then the request's.
    static platform::HttpHeaderList mergeHeaderLists(
        const platform::HttpHeaderList& common, platform::HttpHeaderList requestHeaders);
    // The same in place: the common fields that `headers` does not name go before its own.
    static void addCommonHeaders(const platform::HttpHeaderList& common, platform::HttpHeaderList& headers);
    // Headers as they may appear in a log line: session keys and signatures cut.
    static platform::Value redactedHeaders(const platform::Value& headers);

    // The queue of four and the network thread
    platform::OperationQueue& networkQueue() const { return *m_networkQueue; }
    // Made and started on the first call.
    Ref<platform::Thread> networkThread();
    // Queues a bare HTTP operation (driven by the network thread) as a concurrent
    // operation of the queue that lasts until the transfer has ended; then `afterwards`
    // runs on a worker of the queue, still in the transfer's place. The dispatcher uses
    // the operation's completion block. With a place free, the transfer starts at once.
    void addHTTPOperation(Ref<LHTTPOperation> http, std::function<void()> afterwards = {});
    // The same on another queue: the queue's bound counts running transfers. `http`
    // already names its run thread.
    static void addHTTPOperationToQueue(
        platform::OperationQueue& queue, Ref<LHTTPOperation> http, std::function<void()> afterwards = {});

    // Requests
    void addRequest(LNetworkRequest& request);
    // After a successful transfer (main thread): success when the reply is accepted;
    // otherwise the error, which has been reported.
    platform::Expected<void> validateResponse_error(LNetworkRequest& request);
    // The delegate's finished hook.
    void finishRequest(LNetworkRequest& request);
    // The delegate's failed hook, then the request's failed block (asynchronously, on
    // the main thread).
    void requestFailed_withError(LNetworkRequest& request, const platform::Error& error);

    // The user agent: "name/version (model; system version; locale)"
    struct UserAgentInfo {
        std::string displayName; // the application's display name, else
        std::string bundleName; // its bundle name; neither: no user agent
        std::string shortVersion;
        std::string bundleVersion;
        std::string model;
        std::string systemName;
        std::string systemVersion;
        std::string localeIdentifier;
    };
    static UserAgentInfo currentUserAgentInfo();
    static std::optional<std::string> buildUserAgent(const UserAgentInfo& info);
    static std::optional<std::string> buildUserAgent() { return buildUserAgent(currentUserAgentInfo()); }

    // "Network Manager: <server description or <no server>>"
    std::string description() const override;

    // Back to a new dispatcher's state: no servers, none selected, no delegate, only the
    // "User-Agent" header. The thread and the queue stay. Tests start from it.
    void reset();

private:
    struct DelegateRef {
        Ref<platform::Object> owner;
        LNetworkManagerDelegate* delegate = nullptr;
    };

    void setDelegateObject(platform::Object* owner, LNetworkManagerDelegate* delegate);
    DelegateRef lockedDelegate() const;

    mutable std::mutex m_lock; // the tables and the delegate
    Weak<platform::Object> m_delegateOwner;
    LNetworkManagerDelegate* m_delegate = nullptr;
    std::map<std::string, Ref<LNetworkServer>> m_servers;
    Ref<LNetworkServer> m_server;
    platform::Value m_headers;
    // The same fields as a list, made again when they change: each request takes a
    // reference under the lock and merges from it outside.
    std::shared_ptr<const platform::HttpHeaderList> m_headerList;

    Ref<platform::OperationQueue> m_networkQueue;
    std::once_flag m_networkThreadOnce;
    Ref<platform::Thread> m_networkThread;
};
