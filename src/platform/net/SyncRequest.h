#pragma once

// A blocking HTTP POST on the calling thread, for the few uploads that must finish
// (or give up) before the caller goes on: the crash report at launch and the plain-text
// reports of background threads. Every transfer is bounded: a connect time-out, a
// stalled-transfer time-out and an overall limit, so a dead or silent server costs at
// most that long. Only http and https are fetched, redirects included; TLS certificates
// are verified. The reply body is kept up to a limit and the rest refused.
//
//   SyncRequest::Options options = SyncRequest::defaultOptions();
//   auto reply = SyncRequest::post(url, text, {{"Content-Type", "text/plain"}}, options);

#include "platform/foundation/Error.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Transfer failures: the code is libcurl's error number (6 host not found, 7 could not
// connect, 28 timed out, ...); the description names the URL and the reason.
inline constexpr const char* SyncRequestErrorDomain = "SyncRequestErrorDomain";

class SyncRequest final {
public:
    struct Options {
        double connectTimeoutSeconds = 10;
        // No byte moved for this long ends the transfer.
        double stallTimeoutSeconds = 30;
        // The whole transfer, connect included; 0 means no overall limit.
        double totalTimeoutSeconds = 0;
        size_t maxReplyBytes = 1024 * 1024;
    };

    struct Response {
        long statusCode = 0;
        std::string body;
    };

    using Headers = std::vector<std::pair<std::string, std::string>>;

    // The connect, stall and overall time-outs of the settings QUILLVALE_CONNECT_TIMEOUT,
    // QUILLVALE_STALL_TIMEOUT and QUILLVALE_REQUEST_TIMEOUT (seconds; 10, 30 and 120 when
    // unset or not a positive number).
    static Options defaultOptions();

    // Any HTTP status is a response; only a failed transfer is an error.
    static Expected<Response> post(
        const std::string& url, std::string_view body, const Headers& headers, const Options& options);

    // Whether the URL's scheme is one we fetch ("http" or "https", any case).
    static bool hasAllowedScheme(std::string_view url);
};

} // namespace platform
