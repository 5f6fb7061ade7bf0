/*
 * Sends the crash report a previous run left behind and turns capture on for the current one, as a
 * thin layer over platform::CrashCapture. sendPendingReports loads the raw data, parses it,
 * formats it as text and posts it; a failure to load, parse or post is logged and still leads on
 * to the purge. The methods here keep no state in the reporter itself, so they share only what the
 * platform capture holds.
 */
#include "base/core/LCrashReporter.h"

#include "base/core/LLogMacro.h"
#include "base/core/LServerSettings.h"
#include "base/core/LTrace.h"
#include "platform/foundation/CrashCapture.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/net/SyncRequest.h"

namespace {

} // namespace

LCrashReporter& LCrashReporter::sharedReporter()
{
    // The leaked reference is never released, so the reporter is not destroyed at exit and the
    // returned reference stays valid.
    static LCrashReporter* const shared = makeRef<LCrashReporter>().leakRef();
    return *shared;
}

bool LCrashReporter::enable()
{
    platform::Expected<void> enabled = platform::CrashCapture::enable();
    if (!enabled) {
        LLOG_ERROR(
            LogGroup::CrashReporter, "Failed to enable crash reporter: %@", enabled.error().localizedDescription());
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
    setApplicationData(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void LCrashReporter::sendPendingReports(const std::string& url)
{
    // With nothing pending there is nothing to purge either, so the last step is skipped as well.
    if (!platform::CrashCapture::hasPendingReport())
        return;

    platform::Expected<std::vector<uint8_t>> data = platform::CrashCapture::loadPendingReport();
    if (!data) {
        LLOG_ERROR(
            LogGroup::CrashReporter, "Failed to load crash report data: %@", data.error().localizedDescription());
    } else if (platform::Expected<platform::CrashReport> report = platform::CrashReport::parse(*data); !report) {
        LLOG_ERROR(LogGroup::CrashReporter, "Failed to create crash report: %@", report.error().localizedDescription());
    } else {
        std::string text = report->formattedText();
        // Application data follows the crash text byte for byte; when it is empty, no newline is
        // added.
        if (!report->applicationData.empty()) {
            text += "\n";
            text.append(report->applicationData.begin(), report->applicationData.end());
        }
        LTrace("%@", text);

        platform::SyncRequest::Options options = platform::SyncRequest::defaultOptions();
        options.totalTimeoutSeconds = kUploadTimeLimitSeconds;
        auto sent = platform::SyncRequest::post(url, text, { { "Content-Type", "text/plain" } }, options);
        // The server's answer changes nothing; a failed upload is noted and the report dropped.
        if (!sent)
            LLOG_INFO(LogGroup::CrashReporter, "Crash report not delivered: %@", sent.error().localizedDescription());
    }

    if (platform::Expected<void> purged = platform::CrashCapture::purgePendingReport(); !purged)
        LLOG_ERROR(LogGroup::CrashReporter, "Failed to purge crash report: %@", purged.error().localizedDescription());
}

platform::Expected<std::string> LCrashReporter::reportURLFromSettings()
{
    platform::Expected<std::string> base = LServerSettings::baseURLForServer("Production");
    if (!base)
        return base.error();
    // The path is appended as it is, without a separator, so the base URL has to end in its own
    // slash.
    return *base + "util/report";
}
