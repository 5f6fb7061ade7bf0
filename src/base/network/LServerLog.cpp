/*
 * Formats, redacts and posts log lines to the server. Formatting and redaction happen on the
 * calling thread; only the blocking post runs on the background queue.
 */
#include "base/network/LServerLog.h"

#include "base/network/LNetworkManager.h"
#include "base/network/LNetworkRedaction.h"

#include "base/core/NSBundleVersion.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/net/SyncRequest.h"

std::string LServerLogPrefix()
{
    // The last argument is empty, so the second pair of brackets is always "[]".
    return platform::stringWithFormat(
        "[LServerLog:%@ - v%@] [%@] ", platform::Keychain::kBundleIdentifier, NSBundle::longVersionNumber(), "");
}

void LServerLogV(std::string_view format, std::span<const platform::FormatArg> args)
{
    LServerLogPost(LServerLogPrefix() + platform::stringWithFormatArgs(format, args));
}

void LServerLogPost(const std::string& text)
{
    // The task gets its own finished copies of the URL and the redacted line, so it touches no
    // shared state when it runs later.
    std::string url = LNetworkManager::sharedManager().buildURL("util/report");
    std::string line = LNetworkRedaction::redact(text);
    platform::OperationQueue::backgroundQueue().addOperation([url = std::move(url), line = std::move(line)] {
        // Fire and forget: a line that cannot be sent is lost.
        (void)platform::SyncRequest::post(
            url, line, { { "Content-Type", "text/plain" } }, platform::SyncRequest::defaultOptions());
    });
}
