/*
 * Sends one HTTP POST and blocks the calling thread until libcurl has finished with it. post()
 * refuses other schemes, sets up an easy handle for this one call and runs it; meanwhile libcurl
 * calls writeReply() and watchForStall() on the same thread, and both leave their findings in a
 * ReplySink on post()'s stack. post() looks at those flags before libcurl's own result, since they
 * tell why a callback cut the transfer off.
 */
#include "platform/net/SyncRequest.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"
#include "platform/net/HttpTransferSettings.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

namespace platform {

namespace {

constexpr const char* kSyncCertificateFolder = "/etc/ssl/certs";

void initializeCurlOnce()
{
    static std::once_flag once;
    // Threads that arrive together wait here until the one initialisation is done, so none makes a
    // handle before it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long milliseconds(double seconds)
{
    // The lower bound keeps 0 from reaching libcurl, which reads a zero time-out as its default or
    // as no limit: 0 becomes 1 ms, 2.5 becomes 2500.
    return static_cast<long>(std::clamp(seconds, 0.001, 86400.0) * 1000.0);
}

struct ReplySink {
    std::string body;
    size_t limit = 0;
    bool overflowed = false;
    // Stall detection: the real clock, whatever clock the game runs on.
    double stallTimeout = 0;
    double lastMovement = 0;
    // Below every real total, so the first progress call counts as movement even at 0 bytes and
    // starts the stall clock.
    curl_off_t bytesMoved = -1;
    bool stalled = false;
};

// Ends the transfer when no byte moved either way for the stall time-out (the library's
// own low-speed check averages over several seconds and would let a stall run longer).
int watchForStall(void* context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent)
{
    auto* sink = static_cast<ReplySink*>(context);
    const double now = RealClock::instance().now();
    if (received + sent != sink->bytesMoved) {
        sink->bytesMoved = received + sent;
        sink->lastMovement = now;
        return 0;
    }
    // With a time-out of 30 and the last movement at 100, a call at 129 lets the transfer go on
    // and one at 130 ends it. Waiting for the reply after the body went out counts as well.
    if (now - sink->lastMovement < sink->stallTimeout)
        return 0;
    sink->stalled = true;
    return 1; // aborts with CURLE_ABORTED_BY_CALLBACK
}

size_t writeReply(char* data, size_t size, size_t count, void* context)
{
    auto* sink = static_cast<ReplySink*>(context);
    size_t length = size * count;
    // A reply of exactly the limit still fits. With a limit of 10 and 8 bytes held, a piece of 3
    // is refused whole.
    if (sink->body.size() + length > sink->limit) {
        sink->overflowed = true;
        return 0; // makes curl stop the transfer with CURLE_WRITE_ERROR
    }
    sink->body.append(data, length);
    return length;
}

Error transferError(long code, const std::string& url, const std::string& reason)
{
    return Error(SyncRequestErrorDomain, code,
        Value::dictionary({ { "NSLocalizedDescription", stringWithFormat("POST %@ failed: %@", url, reason) },
            { "NSErrorFailingURLStringKey", url } }));
}

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

SyncRequest::Options SyncRequest::defaultOptions()
{
    Options options;
    const HttpTransferSettings::Values settings = HttpTransferSettings::current();
    options.connectTimeoutSeconds = settings.connectTimeout;
    options.stallTimeoutSeconds = settings.stallTimeout;
    options.totalTimeoutSeconds = settings.requestTimeout;
    return options;
}

bool SyncRequest::hasAllowedScheme(std::string_view url)
{
    auto startsWith = [url](std::string_view prefix) {
        if (url.size() < prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            // Only the URL is lowered, so prefixes must be given in lower case. The cast is needed
            // because tolower() is undefined for negative characters.
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i])
                return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

Expected<SyncRequest::Response> SyncRequest::post(
    const std::string& url, std::string_view body, const Headers& headers, const Options& options)
{
    if (!hasAllowedScheme(url))
        return transferError(CURLE_UNSUPPORTED_PROTOCOL, url, "only http and https URLs are fetched");

    initializeCurlOnce();
    std::unique_ptr<CURL, CurlEasyDeleter> handle(curl_easy_init());
    if (!handle)
        return transferError(CURLE_FAILED_INIT, url, "cannot create a transfer");
    CURL* curl = handle.get();

    std::unique_ptr<curl_slist, CurlListDeleter> headerList;
    auto appendHeader = [&headerList](const std::string& line) {
        curl_slist* extended = curl_slist_append(headerList.get(), line.c_str());
        // Once the list has a head, libcurl returns that same pointer; without the release,
        // reset() would free the list it is about to keep.
        if (extended) {
            (void)headerList.release();
            headerList.reset(extended);
        }
    };
    for (const auto& [name, value] : headers)
        appendHeader(name + ": " + value);
    // No "Expect: 100-continue" round trip before larger bodies.
    appendHeader("Expect:");

    ReplySink sink;
    sink.limit = options.maxReplyBytes;
    sink.stallTimeout = options.stallTimeoutSeconds;
    sink.lastMovement = RealClock::instance().now();
    char errorText[CURL_ERROR_SIZE] = {};
    // Proxy exclusions and certificates come from the shared settings, while the time-outs and the
    // reply limit are the caller's.
    const HttpTransferSettings::Values settings = HttpTransferSettings::current();
    const std::string& noProxy = settings.noProxy;
    const std::string& caFile = settings.caFile;

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its time-outs, which would be unsafe with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, noProxy.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // Never a null pointer: curl would then read the body from standard input.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
    // The explicit size is needed because a string_view need not end in a zero and may contain
    // some. libcurl does not copy the body, which must stay valid until the transfer returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(options.connectTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &watchForStall);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
    // Progress calls are off by default; without this line watchForStall() would never run.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // Zero must skip the option, as milliseconds() would turn it into a limit of 1 ms.
    if (options.totalTimeoutSeconds > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, milliseconds(options.totalTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) {
        // Extra certificates besides the system's own.
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
        std::error_code ignored;
        if (std::filesystem::is_directory(kSyncCertificateFolder, ignored))
            curl_easy_setopt(curl, CURLOPT_CAPATH, kSyncCertificateFolder);
    }

    CURLcode result = curl_easy_perform(curl);
    if (sink.overflowed)
        return transferError(
            CURLE_WRITE_ERROR, url, stringWithFormat("the reply is larger than %zu bytes", options.maxReplyBytes));
    // libcurl reports an abort by callback here; the time-out code lets callers treat a stall like
    // any other time-out.
    if (sink.stalled)
        return transferError(
            CURLE_OPERATION_TIMEDOUT, url, stringWithFormat("no data for %g seconds", options.stallTimeoutSeconds));
    if (result != CURLE_OK)
        return transferError(result, url, errorText[0] ? std::string(errorText) : curl_easy_strerror(result));

    Response response;
    // The field has to be a long, the type libcurl writes through this pointer.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.statusCode);
    response.body = std::move(sink.body);
    return response;
}

} // namespace platform
