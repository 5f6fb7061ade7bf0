/*
 * Captures crashes through the platform layer and delivers the report left by an earlier one to a
 * server as plain text. Application data set beforehand is handed to the capture layer, and a
 * report's own application data is appended to the uploaded text. Sending takes a complete URL,
 * which the two settings methods build from an environment variable or a local default. Failures
 * in capture and sending are logged rather than returned, while a bad URL setting comes back as an
 * error.
 */
#include "core/LCrashReporter.h"

#include "core/LLogMacro.h"
#include "core/LTrace.h"
#include "platform/foundation/CrashCapture.h"
#include "platform/foundation/Format.h"
#include "platform/net/SyncRequest.h"

#include <cstdlib>

namespace {

constexpr const char* kLCrashReporterLogGroup = "CrashReporter";
constexpr const char* kDefaultServerURL = "http://127.0.0.1:8080/";

} // namespace

LCrashReporter& LCrashReporter::sharedReporter()
{
    // The reference is leaked on purpose: the reporter is made once, on first use, and never
    // destroyed, so it stays valid during static destruction.
    static LCrashReporter* const shared = makeRef<LCrashReporter>().leakRef();
    return *shared;
}

bool LCrashReporter::enable()
{
    platform::Expected<void> enabled = platform::CrashCapture::enable();
    if (!enabled) {
        LLOG_ERROR(
            kLCrashReporterLogGroup, "Failed to enable crash reporter: %@", enabled.error().localizedDescription());
        return false;
    }
    return true;
}

void LCrashReporter::setApplicationData(std::span<const uint8_t> data)
{
    platform::CrashCapture::setApplicationData(data);
}

void LCrashReporter::setApplicationData(std::string_view text)
{
    // The length comes from the view, so the text needs no terminator and may contain zero bytes.
    setApplicationData(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void LCrashReporter::sendPendingReports(const std::string& url)
{
    if (!platform::CrashCapture::hasPendingReport())
        return;

    platform::Expected<std::vector<uint8_t>> data = platform::CrashCapture::loadPendingReport();
    if (!data) {
        LLOG_ERROR(
            kLCrashReporterLogGroup, "Failed to load crash report data: %@", data.error().localizedDescription());
    } else if (platform::Expected<platform::CrashReport> report = platform::CrashReport::parse(*data); !report) {
        LLOG_ERROR(kLCrashReporterLogGroup, "Failed to create crash report: %@", report.error().localizedDescription());
    } else {
        // The report declared in the else-if condition above is still in scope in this branch.
        std::string text = report->formattedText();
        if (!report->applicationData.empty()) {
            text += "\n";
            text.append(report->applicationData.begin(), report->applicationData.end());
        }
        LTrace("%@", text);

        platform::SyncRequest::Options options = platform::SyncRequest::defaultOptions();
        // Only the total time is overridden. The caller waits for the upload, so this bounds how
        // long it can be held up.
        options.totalTimeoutSeconds = kUploadTimeLimitSeconds;
        auto sent = platform::SyncRequest::post(url, text, { { "Content-Type", "text/plain" } }, options);
        // The server's answer changes nothing; a failed upload is noted and the report dropped.
        if (!sent)
            LLOG_INFO(kLCrashReporterLogGroup, "Crash report not delivered: %@", sent.error().localizedDescription());
    }

    // Reached after a failed load, a failed parse or either upload outcome, so a broken report is
    // not tried again on the next call.
    if (platform::Expected<void> purged = platform::CrashCapture::purgePendingReport(); !purged)
        LLOG_ERROR(kLCrashReporterLogGroup, "Failed to purge crash report: %@", purged.error().localizedDescription());
}

platform::Expected<std::string> LCrashReporter::serverBaseURL(std::string_view setting)
{
    // An empty setting selects the default, so the string is never empty when its last character
    // is read below.
    std::string url(setting.empty() ? std::string_view(kDefaultServerURL) : setting);
    if (!platform::SyncRequest::hasAllowedScheme(url)) {
        return platform::Error("LCrashReporter", 1,
            platform::Value::dictionary({ { "NSLocalizedDescription",
                platform::stringWithFormat("QUILLVALE_SERVER_URL must be an http or https URL: %@", url) } }));
    }
    // Relative resolution would otherwise drop the last path segment.
    if (url.back() != '/')
        url += '/';
    return url;
}

platform::Expected<std::string> LCrashReporter::reportURLFromSettings()
{
    const char* setting = std::getenv("QUILLVALE_SERVER_URL");
    // A null pointer cannot become a string view, so an unset variable is passed as empty text.
    platform::Expected<std::string> base = serverBaseURL(setting ? setting : "");
    if (!base)
        return base.error();
    // The base already ends in a slash: a setting ending in "/api" becomes "/api/" and then
    // "/api/util/report".
    return *base + "util/report";
}
