#pragma once

// Crash capture: once enabled, a fatal signal (SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE)
// leaves a pending report file under <data root>/Library/CrashReports that the next run
// reads, sends and purges. The handler only uses async-signal-safe calls: the file is
// opened and its paths are computed when capture is enabled, and the handler writes
// with write(), renames the finished file into place and dumps the stack with
// backtrace_symbols_fd(). Afterwards the previous handler (or the default action) gets
// the signal, so the process still dies as it would have.
//
//   if (CrashCapture::hasPendingReport()) { ... loadPendingReport() ... purgePendingReport(); }
//   CrashCapture::enable();

#include "platform/foundation/Error.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

inline constexpr const char* CrashCaptureErrorDomain = "CrashCaptureErrorDomain";

// One captured crash, read back from a pending report file.
struct CrashReport {
    int signalNumber = 0;
    int signalCode = 0; // siginfo's si_code
    uint64_t faultAddress = 0;
    int64_t processId = 0;
    int64_t threadId = 0;
    int64_t crashTime = 0; // device time, seconds since 1970
    std::string processName;
    std::string system; // "Linux 6.1.0 x86_64"
    std::vector<std::string> backtrace;
    bool backtraceComplete = false;
    std::vector<uint8_t> applicationData;

    // A damaged or foreign file gives an Error (CrashCaptureErrorDomain), never a crash.
    static Expected<CrashReport> parse(std::span<const uint8_t> bytes);
    // The crash-log text: incident, process, time, exception, crashed thread and its stack.
    std::string formattedText() const;
    static std::string signalName(int signalNumber);
};

class CrashCapture {
public:
    // Installs the handlers (for the calling thread also an alternate signal stack, so
    // that a stack overflow can be reported). Enabling twice is harmless.
    static Expected<void> enable();
    // Restores the handlers that were there before; the process can enable again.
    static void disable();
    static bool isEnabled();

    // Bytes stored in every report captured from now on (the last call wins).
    static void setApplicationData(std::span<const uint8_t> data);

    // The report left by an earlier run.
    static std::string reportsDirectory();
    static std::string pendingReportPath();
    static bool hasPendingReport();
    static Expected<std::vector<uint8_t>> loadPendingReport();
    // Removes the pending report; no pending report is success.
    static Expected<void> purgePendingReport();

    // Reports larger than this are refused when loaded (a damaged file, not a crash log).
    static constexpr size_t kMaxReportBytes = 4 * 1024 * 1024;
};

} // namespace platform
