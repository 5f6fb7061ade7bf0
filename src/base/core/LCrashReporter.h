#pragma once

// Crash reports. At launch the application sends the report a crashed earlier run left
// behind, then turns capture on for this run:
//
//   LCrashReporter& reporter = LCrashReporter::sharedReporter();
//   reporter.sendPendingReports(reportURL);  // synchronous, bounded by time-outs
//   reporter.enable();
//
// A pending report is offered once: it is purged after the attempt, whether or not
// it could be read or sent, so a report that kills the upload cannot block every
// launch after it.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class LCrashReporter : public platform::Object {
public:
    // The shared wrapper, made on first use (safe from any thread).
    static LCrashReporter& sharedReporter();

    // Turns capture on; false (with a log line) when it cannot.
    bool enable();
    // Stored in every report captured from now on, after the crash text.
    void setApplicationData(std::span<const uint8_t> data);
    void setApplicationData(std::string_view text);
    // Posts a pending report as plain text to the URL, then purges it.
    void sendPendingReports(const std::string& url);

    // The overall limit of the launch upload, on top of the connect and stall time-outs.
    static constexpr double kUploadTimeLimitSeconds = 20;

    // "util/report" under the "Production" server's base URL (LServerSettings); an error
    // when its setting is refused.
    static platform::Expected<std::string> reportURLFromSettings();

    LCrashReporter() = default;
};
