#pragma once

// One HTTP transfer through libcurl, driven by the run loop of the thread that
// starts it (see HttpTransferDriver). Everything about a transfer happens on that
// thread: start, cancel, and the callbacks, which run inside the loop's passes (the
// head and data handlers possibly inside start() already, never the completion).
//
//   Ref<HttpTransfer> transfer = HttpTransfer::create();
//   transfer->setUrl(url);
//   transfer->setResponseHeadHandler([](const HttpResponseHead& head) { return true; });
//   transfer->setDataHandler([](const uint8_t* bytes, size_t length) { return true; });
//   transfer->setCompletionHandler([](const Expected<void>& outcome) { ... });
//   transfer->start();
//
// Only http and https are fetched, redirects included; redirects are followed;
// TLS peers are verified (QUILLVALE_CA_FILE adds trusted certificates). Bodies
// are passed on as they arrive on the wire: the library never decodes a
// "Content-Encoding". A transfer that connects for longer than the connect
// time-out, moves no byte (received or sent) for the stall time-out, or has not
// ended within the request time-out (a peer trickling its reply), fails with
// kHttpTransferTimedOut. Time spent in a handler does not count as a stall.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/net/HttpTransferSettings.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

struct curl_slist;

namespace platform {

class HttpTransferDriver;

// Failures of the transfer itself: the code is libcurl's, the description its detail text.
inline constexpr const char* HttpTransferErrorDomain = "HttpTransferErrorDomain";
inline constexpr int64_t kHttpTransferTimedOut = 28; // the connect, stall or request time-out passed

using HttpHeaderList = std::vector<std::pair<std::string, std::string>>;

// One reply's status line and header fields (every reply of a redirect chain has one;
// interim 1xx replies are not passed on).
struct HttpResponseHead {
    std::string statusLine; // "HTTP/1.1 200 OK", without the line break
    uint32_t statusCode = 0;
    int majorVersion = 1;
    int minorVersion = 1;
    HttpHeaderList headers; // in order received, names as sent

    // The first value of a header, its name matched without regard to case.
    std::optional<std::string> value(std::string_view name) const;
};

// The parts of an absolute URL that name its connection.
struct HttpURLParts {
    std::string scheme; // lower case
    std::string host;
    std::optional<std::string> port; // only when the URL names one
};

// Why start() failed: the URL, the transfer's set-up, or handing it to the driver.
struct HttpTransferStartFailure {
    enum class Stage { Request, Transfer, Open };
    Stage stage;
    Error error;
};

class HttpTransfer final : public Object {
public:
    // False from a handler stops the transfer, which then completes with an error.
    // The head handler may take the head's parts: the transfer does not read them again.
    using ResponseHeadHandler = std::function<bool(HttpResponseHead&)>;
    using DataHandler = std::function<bool(const uint8_t* bytes, size_t length)>;
    using CompletionHandler = std::function<void(const Expected<void>& outcome)>;

    // None when the library cannot make a transfer.
    static Ref<HttpTransfer> create();
    HttpTransfer();
    ~HttpTransfer() override;

    // The connection parts of `url`, or none when it is not an absolute URL.
    static std::optional<HttpURLParts> parseURL(const std::string& url);
    // Whether `url` is an absolute URL of any scheme.
    static bool isAbsoluteURL(const std::string& url);

    // The request (before start)
    void setUrl(std::string url) { m_url = std::move(url); }
    const std::string& url() const { return m_url; }
    void setMethod(std::string method) { m_method = std::move(method); } // "GET" by default
    // Exactly these header fields are sent (the library adds none of its own).
    void setHeaders(const HttpHeaderList& headers);
    // One more header field, after those set before.
    void addHeader(std::string_view name, std::string_view value);
    void setBody(std::optional<std::vector<uint8_t>> body);
    // The body read from the caller's bytes, not copied: they stay as they are, and where
    // they are, until the transfer has ended or been cancelled.
    void setBorrowedBody(std::span<const uint8_t> body);

    // Connections. A fresh transfer never takes an idle connection; one that may be
    // kept leaves its connection open for the next transfer to the same host.
    void setUseFreshConnection(bool fresh) { m_freshConnection = fresh; }
    // Also from the response-head handler, once the reply shows whether its
    // connection may be kept.
    void setKeepConnection(bool keep);
    // Idle connections older than this are not reused (seconds).
    void setMaximumIdleConnectionAge(long seconds) { m_maximumIdleAge = seconds; }

    // Time-outs in seconds; by default from HttpTransferSettings.
    void setConnectTimeout(double seconds) { m_connectTimeout = seconds; }
    void setStallTimeout(double seconds) { m_stallTimeout = seconds; }
    // The whole transfer, from start to its last byte.
    void setRequestTimeout(double seconds) { m_requestTimeout = seconds; }
    double connectTimeout() const { return m_connectTimeout; }
    double stallTimeout() const { return m_stallTimeout; }
    double requestTimeout() const { return m_requestTimeout; }

    // Handlers, called on the driving thread; dropped when the transfer ends.
    void setResponseHeadHandler(ResponseHeadHandler handler) { m_headHandler = std::move(handler); }
    void setDataHandler(DataHandler handler) { m_dataHandler = std::move(handler); }
    void setCompletionHandler(CompletionHandler handler) { m_completionHandler = std::move(handler); }

    // Running, on the thread whose run loop drives the transfer.
    std::optional<HttpTransferStartFailure> start();
    // Stops the transfer without calling any handler again.
    void cancel();
    bool isRunning() const { return m_running; }

    // After completion
    // Connections this transfer opened (0 when it ran on a kept-alive one).
    long newConnectionCount() const { return m_newConnections; }
    const std::string& effectiveUrl() const { return m_effectiveUrl; }

    std::string description() const override;

    // What a library handle holds between its transfers (kept with idle handles): the
    // callbacks' data and error text, set once per handle, and the last values of the
    // options each transfer sets, so that a transfer sets only those that differ.
    struct HandleState;

private:
    friend class HttpTransferDriver;

    Expected<void> configure();
    int configureMethod(HandleState& state); // a libcurl code
    // Called by the driver
    void didComplete(int curlCode);
    void dropHandlers();
    static size_t headerCallback(char* data, size_t size, size_t count, void* state);
    static size_t writeCallback(char* data, size_t size, size_t count, void* state);
    void noteActivity();
    // Whether nothing moved for the stall time-out (checked by the driver after each of
    // its library calls); bytes moved since the last look count as moved at `now`.
    bool hasStalled(double now);
    void failAsStalled();
    bool takeHeaderLine(std::string_view line);

    void* m_easy = nullptr; // CURL*
    std::unique_ptr<HandleState> m_handleState; // goes with the handle
    HttpTransferDriver* m_driver = nullptr;

    std::string m_url;
    std::string m_method = "GET";
    // The request's header lines one after another, each ended by a zero byte, and the
    // library's list of them, made when the transfer starts: one block for the lines and
    // one for the list, where the library's own list takes two allocations per line.
    std::string m_headerLines;
    size_t m_headerLineCount = 0;
    std::unique_ptr<curl_slist[]> m_headerNodes;
    bool m_hasContentTypeHeader = false;
    bool m_hasExpectHeader = false;
    std::optional<std::vector<uint8_t>> m_ownedBody;
    std::optional<std::span<const uint8_t>> m_body; // the owned body's bytes, or borrowed ones
    bool m_freshConnection = true;
    bool m_keepConnection = false;
    long m_maximumIdleAge = 60;
    double m_connectTimeout = 0;
    double m_stallTimeout = 0;
    double m_requestTimeout = 0;
    // The settings this transfer started with; a library handle keeps the options that
    // come from them for as long as they stay the same.
    std::shared_ptr<const HttpTransferSettings::Values> m_settings;
    const HttpTransferSettings::Values* m_handleSetUpFor = nullptr;

    ResponseHeadHandler m_headHandler;
    DataHandler m_dataHandler;
    CompletionHandler m_completionHandler;

    HttpResponseHead m_head;
    bool m_inHead = false;
    bool m_running = false;
    bool m_cancelled = false;
    double m_lastActivity = 0; // RealClock seconds
    bool m_movedSinceLook = false; // bytes moved since the driver last looked
    int64_t m_uploaded = 0; // bytes sent, as of the driver's last look
    long m_newConnections = 0;
    std::string m_effectiveUrl;
};

} // namespace platform
