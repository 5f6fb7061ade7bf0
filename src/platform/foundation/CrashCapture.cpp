/*
 * Records a fatal signal in a small text file that a later run can load, parse and print.
 * CrashCapture::enable does the work that may allocate or fail ahead of time: it fills g_state,
 * opens the file and installs crashHandler. On a crash the handler writes the header and
 * application data through the open descriptor, renames the file to its pending name, appends the
 * backtrace and passes the signal on. Afterwards loadPendingReport returns the bytes,
 * CrashReport::parse reads them back, and purgePendingReport deletes the file. The writer and the
 * parser share one line format and must change together.
 */
#include "platform/foundation/CrashCapture.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Hex.h"
#include "platform/foundation/Paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace platform {

namespace {

// The parser compares the whole first line with this text, so changing it makes reports already on
// disk unreadable.
constexpr const char* kMagicLine = "QuillvaleCrashReport 1";
constexpr const char* kPendingName = "pending.crash";
// The report is written under this name and renamed to the pending one in the same folder, so a
// file under the pending name has at least its header complete.
constexpr const char* kPartialName = ".writing.crash";
// Enabling, its rollback and disabling walk this list in the same order; the rollback depends on
// that to know which handlers were already installed.
constexpr int kCapturedSignals[] = { SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE };
// Limits both the frames the handler collects and the lines the parser keeps.
constexpr int kMaxFrames = 64;

// Everything the handler touches is prepared here, outside the signal context.
struct HandlerState {
    // -1 while no report file is open; writeReport then returns without writing.
    int fd = -1;
    char partialPath[PATH_MAX] = {};
    char pendingPath[PATH_MAX] = {};
    char processName[256] = {};
    char system[256] = {};
    // Indexed by signal number, not by position in kCapturedSignals. Filled when the handlers are
    // installed and read by passOn, the rollback and disable.
    struct sigaction previous[NSIG] = {};
};

HandlerState g_state;
std::atomic<bool> g_enabled { false };
// 0 idle, 1 a thread is writing the report, 2 written.
std::atomic<int> g_handling { 0 };
std::mutex g_configurationLock; // enable, disable and application data; never taken in the handler

struct ApplicationData {
    std::vector<uint8_t> bytes;
};
// Null until the first setApplicationData call. The handler reads it without a lock, so a buffer
// must be complete before its pointer is stored here and must not change afterwards.
std::atomic<const ApplicationData*> g_applicationData { nullptr };
// Earlier data stays allocated: a crashing thread may still be reading it.
std::vector<std::unique_ptr<ApplicationData>> g_allApplicationData;

// Serves one thread, the one that calls enable; sigaltstack settings belong to a thread.
alignas(16) char g_alternateStack[64 * 1024];

// ---- async-signal-safe writing ---------------------------------------------------------

void writeBytes(int fd, const void* bytes, size_t length)
{
    const char* cursor = static_cast<const char*>(bytes);
    while (length > 0) {
        ssize_t written = ::write(fd, cursor, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        cursor += written;
        length -= static_cast<size_t>(written);
    }
}

void writeText(int fd, const char* text)
{
    writeBytes(fd, text, std::strlen(text));
}

// Digits are filled in from the end of the buffer, since the lowest comes out first: 42 stores
// '2', then '4' before it. Subtracting from zero in unsigned arithmetic gives the magnitude even
// for INT64_MIN, whose negation does not fit in int64_t. The do loop makes 0 print one digit. At
// most 19 digits and a sign are needed, so 24 bytes are enough.
void writeDecimal(int fd, int64_t value)
{
    char digits[24];
    int position = sizeof digits;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        digits[--position] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0)
        digits[--position] = '-';
    writeBytes(fd, digits + position, sizeof digits - position);
}

// Fixed width, with the lowest four bits going into the last character. For 0x2a, i = 0 puts 'a'
// at index 17, i = 1 puts '2' at index 16, and the remaining places become '0'.
void writeHex(int fd, uint64_t value)
{
    char digits[18] = { '0', 'x' };
    for (int i = 0; i < 16; ++i)
        digits[17 - i] = "0123456789abcdef"[(value >> (4 * i)) & 0xF];
    writeBytes(fd, digits, sizeof digits);
}

void writeField(int fd, const char* name, int64_t value)
{
    writeText(fd, name);
    writeDecimal(fd, value);
    writeText(fd, "\n");
}

// Runs inside the signal handler, so it uses the prepared state, stack buffers and direct system
// calls, with no allocation or stdio. The order matters: what the parser requires goes out first,
// then the sync and rename, and last the backtrace, the step most likely to fail.
void writeReport(int signalNumber, const siginfo_t* info)
{
    const int fd = g_state.fd;
    if (fd < 0)
        return;
    ::lseek(fd, 0, SEEK_SET);
    if (::ftruncate(fd, 0) != 0)
        return;

    writeText(fd, kMagicLine);
    writeText(fd, "\n");
    writeField(fd, "signal: ", signalNumber);
    writeField(fd, "code: ", info ? info->si_code : 0);
    // Only a fault raised by the hardware has an address; for a sent signal the same
    // bytes hold the sender's process id.
    const bool fromKernel = info && info->si_code > 0;
    writeText(fd, "address: ");
    writeHex(fd, fromKernel ? reinterpret_cast<uintptr_t>(info->si_addr) : 0);
    writeText(fd, "\n");
    writeField(fd, "pid: ", ::getpid());
    writeField(fd, "tid: ", static_cast<int64_t>(::syscall(SYS_gettid)));
    struct timespec now { };
    ::clock_gettime(CLOCK_REALTIME, &now);
    writeField(fd, "time: ", now.tv_sec);
    writeText(fd, "process: ");
    writeText(fd, g_state.processName);
    writeText(fd, "\nsystem: ");
    writeText(fd, g_state.system);
    writeText(fd, "\n");
    // The pointer is loaded once so that length and bytes come from the same buffer, even if
    // another thread installs new data meanwhile.
    const ApplicationData* data = g_applicationData.load(std::memory_order_acquire);
    const size_t dataLength = data ? data->bytes.size() : 0;
    // The length precedes the bytes because they may hold newlines or anything else; the parser
    // takes exactly that many instead of searching for an end.
    writeField(fd, "appdata: ", static_cast<int64_t>(dataLength));
    if (dataLength > 0)
        writeBytes(fd, data->bytes.data(), dataLength);
    writeText(fd, "\nbacktrace:\n");
    ::fsync(fd);
    // From here on the report exists, even if walking a damaged stack kills us.
    ::rename(g_state.partialPath, g_state.pendingPath);

    // The descriptor still refers to the same file after the rename, so the frames land in the
    // pending report. backtrace_symbols_fd writes straight to it, where backtrace_symbols would
    // allocate its result.
    void* frames[kMaxFrames];
    int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    // The parser sets backtraceComplete only on this line; without it the report still parses but
    // is marked incomplete.
    writeText(fd, "end\n");
    ::fsync(fd);
}

// Hands the signal on: the previous handler (or the default action) decides what happens.
void passOn(int signalNumber, const siginfo_t* info)
{
    ::sigaction(signalNumber, &g_state.previous[signalNumber], nullptr);
    // A fault raised by the hardware repeats when we return; a sent signal must be sent again.
    if (!info || info->si_code <= 0)
        ::raise(signalNumber);
}

// The first thread to move g_handling from 0 to 1 writes the report. Others wait up to about two
// seconds (200 pauses of 10 ms), because passing their signal on may end the process while the
// report is half written. A fault inside writeReport that enters the handler again also takes the
// waiting branch, so it does not start a second report.
void crashHandler(int signalNumber, siginfo_t* info, void*)
{
    // The calls below may change errno, and the interrupted code could still be relying on it if
    // execution resumes there.
    const int savedErrno = errno;
    int expected = 0;
    if (g_handling.compare_exchange_strong(expected, 1)) {
        writeReport(signalNumber, info);
        g_handling.store(2);
    } else {
        // Another thread is writing the report: give it a moment to finish.
        for (int i = 0; i < 200 && g_handling.load() == 1; ++i) {
            struct timespec pause {
                0, 10 * 1000 * 1000
            };
            ::nanosleep(&pause, nullptr);
        }
    }
    passOn(signalNumber, info);
    errno = savedErrno;
}

// ---- set-up ------------------------------------------------------------------------------

void copyLine(char* target, size_t capacity, std::string_view text)
{
    size_t length = std::min(text.size(), capacity - 1);
    for (size_t i = 0; i < length; ++i)
        target[i] = (text[i] == '\n' || text[i] == '\r') ? ' ' : text[i];
    target[length] = '\0';
}

// Refuses a long path instead of cutting it, since a shortened path would name another file. The
// copied length includes the terminating zero.
bool copyPath(char* target, const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return false;
    std::memcpy(target, path.c_str(), path.size() + 1);
    return true;
}

// Done ahead of time because formatting allocates. If uname fails, the system text keeps its
// earlier contents, which are empty at first.
void describeProcessAndSystem()
{
    copyLine(g_state.processName, sizeof g_state.processName, program_invocation_short_name);
    struct utsname names { };
    if (::uname(&names) == 0)
        copyLine(g_state.system, sizeof g_state.system,
            stringWithFormat("%s %s %s", names.sysname, names.release, names.machine));
}

// After a stack overflow the thread has no room left to run a handler, so it needs a separate
// stack. SA_ONSTACK in enable makes the handler use it; threads without one run the handler on
// their normal stack.
void installAlternateStack()
{
    stack_t current {};
    if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
        return; // someone (a sanitizer, an earlier call) already gave this thread one
    stack_t stack {};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    ::sigaltstack(&stack, nullptr);
}

// The errno value becomes the error's code, and its system text follows the description.
Error captureError(int errnoValue, const std::string& what)
{
    return Error(CrashCaptureErrorDomain, errnoValue,
        Value::dictionary(
            { { "NSLocalizedDescription", stringWithFormat("%@: %s", what, std::strerror(errnoValue)) } }));
}

Error parseError(const std::string& reason)
{
    return Error(CrashCaptureErrorDomain, EINVAL,
        Value::dictionary({ { "NSLocalizedDescription", "damaged crash report: " + reason } }));
}

// ---- reading -------------------------------------------------------------------------------

class LineReader {
public:
    explicit LineReader(std::string_view text)
        : m_text(text)
    {
    }
    bool atEnd() const { return m_position >= m_text.size(); }
    std::string_view nextLine()
    {
        // The last line may lack a newline. In "ab\ncd" the first call returns "ab" and moves to
        // 3; the second finds no newline, returns "cd" and stops at 5. Keeping the position within
        // the size matters because substr throws beyond it. At the end the result is an empty
        // line, so callers check atEnd to tell the difference.
        size_t end = m_text.find('\n', m_position);
        if (end == std::string_view::npos)
            end = m_text.size();
        std::string_view line = m_text.substr(m_position, end - m_position);
        m_position = std::min(end + 1, m_text.size());
        return line;
    }
    size_t remaining() const { return m_text.size() - m_position; }
    // Returns fewer bytes than asked when the text runs out, so callers compare with remaining()
    // first.
    std::string_view take(size_t length)
    {
        std::string_view bytes = m_text.substr(m_position, length);
        m_position += bytes.size();
        return bytes;
    }

private:
    std::string_view m_text;
    size_t m_position = 0;
};

bool parseSigned(std::string_view text, int64_t& value)
{
    bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    // Nineteen digits stay below the 64-bit unsigned limit, so the sum in the loop cannot wrap.
    // The INT64_MAX check afterwards rejects 9223372036854775808, which has 19 digits but does not
    // fit. On failure the caller's value is left untouched.
    if (text.empty() || text.size() > 19)
        return false;
    uint64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
    }
    if (magnitude > static_cast<uint64_t>(INT64_MAX))
        return false;
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool parseHex(std::string_view text, uint64_t& value)
{
    if (!text.starts_with("0x"))
        return false;
    std::optional<uint64_t> number = hexNumber(text.substr(2));
    if (number)
        value = *number;
    return number.has_value();
}

// The same code means different things for different signals: 1 is SEGV_MAPERR for SIGSEGV but
// BUS_ADRALN for SIGBUS, so both are compared. Codes of zero or below tell how a signal was sent
// and match under any signal. A pair outside the table prints as its number, such as "code 99".
std::string signalCodeName(int signalNumber, int code)
{
    struct Name {
        int signal; // 0: any signal
        int code;
        const char* name;
    };
    static constexpr Name kNames[] = {
        { SIGSEGV, SEGV_MAPERR, "SEGV_MAPERR" },
        { SIGSEGV, SEGV_ACCERR, "SEGV_ACCERR" },
        { SIGBUS, BUS_ADRALN, "BUS_ADRALN" },
        { SIGBUS, BUS_ADRERR, "BUS_ADRERR" },
        { SIGBUS, BUS_OBJERR, "BUS_OBJERR" },
        { SIGILL, ILL_ILLOPC, "ILL_ILLOPC" },
        { SIGILL, ILL_ILLOPN, "ILL_ILLOPN" },
        { SIGILL, ILL_PRVOPC, "ILL_PRVOPC" },
        { SIGFPE, FPE_INTDIV, "FPE_INTDIV" },
        { SIGFPE, FPE_INTOVF, "FPE_INTOVF" },
        { SIGFPE, FPE_FLTDIV, "FPE_FLTDIV" },
        { SIGFPE, FPE_FLTINV, "FPE_FLTINV" },
        { 0, SI_USER, "SI_USER" },
        { 0, SI_TKILL, "SI_TKILL" },
        { 0, SI_QUEUE, "SI_QUEUE" },
    };
    for (const Name& name : kNames) {
        bool signalMatches = name.signal == signalNumber || (name.signal == 0 && code <= 0);
        if (signalMatches && name.code == code)
            return name.name;
    }
    return stringWithFormat("code %d", code);
}

std::string utcDateText(int64_t secondsSince1970)
{
    std::time_t time = static_cast<std::time_t>(secondsSince1970);
    std::tm parts {};
    // gmtime_r fails when the year does not fit its field, which a damaged time value can cause;
    // the plain number is shown then.
    if (!::gmtime_r(&time, &parts))
        return stringWithFormat("%lld", static_cast<long long>(secondsSince1970));
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts);
    return text;
}

} // namespace

// ---- CrashReport -------------------------------------------------------------------------

Expected<CrashReport> CrashReport::parse(std::span<const uint8_t> bytes)
{
    LineReader reader(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (reader.nextLine() != kMagicLine)
        return parseError("not a crash report");

    CrashReport report;
    bool sawApplicationData = false;
    // Header fields may come in any order and a repeated one overwrites the earlier value, but
    // appdata must be the last, since it ends the loop. Unknown names are rejected, so a new field
    // in writeReport needs a branch here.
    while (!reader.atEnd() && !sawApplicationData) {
        std::string_view line = reader.nextLine();
        size_t colon = line.find(": ");
        if (colon == std::string_view::npos)
            return parseError("a line without a field name");
        std::string_view name = line.substr(0, colon);
        std::string_view value = line.substr(colon + 2);
        int64_t number = 0;
        // A value that is not a number is no error yet, as process and system hold free text. A
        // numeric field with a bad value fails its own condition and falls through to the final
        // else.
        bool isNumber = parseSigned(value, number);
        if (name == "signal" && isNumber && number > 0 && number < NSIG) {
            report.signalNumber = static_cast<int>(number);
        } else if (name == "code" && isNumber && number >= INT_MIN && number <= INT_MAX) {
            report.signalCode = static_cast<int>(number);
        } else if (name == "address") {
            if (!parseHex(value, report.faultAddress))
                return parseError("a bad fault address");
        } else if (name == "pid" && isNumber) {
            report.processId = number;
        } else if (name == "tid" && isNumber) {
            report.threadId = number;
        } else if (name == "time" && isNumber) {
            report.crashTime = number;
        } else if (name == "process") {
            report.processName = std::string(value);
        } else if (name == "system") {
            report.system = std::string(value);
        } else if (name == "appdata") {
            // Checked before taking the bytes, because take would quietly return fewer: a length
            // of 5 with 3 bytes left fails here.
            if (!isNumber || number < 0 || static_cast<uint64_t>(number) > reader.remaining())
                return parseError("application data longer than the file");
            std::string_view data = reader.take(static_cast<size_t>(number));
            report.applicationData.assign(data.begin(), data.end());
            // The writer puts a newline after the data, so the rest of that line must be empty.
            // Anything else means the stated length does not match the data.
            if (!reader.nextLine().empty())
                return parseError("application data of the wrong length");
            sawApplicationData = true;
        } else {
            return parseError("an unknown or malformed field");
        }
    }
    // 0 is not a valid signal number, so it doubles as the mark of a missing signal field.
    if (report.signalNumber == 0 || !sawApplicationData)
        return parseError("the signal or the application data is missing");
    if (reader.nextLine() != "backtrace:")
        return parseError("the backtrace is missing");
    while (!reader.atEnd()) {
        std::string_view line = reader.nextLine();
        if (line == "end") {
            report.backtraceComplete = true;
            break;
        }
        // Lines beyond the limit are dropped but still read, so that the closing "end" is found.
        if (report.backtrace.size() < kMaxFrames)
            report.backtrace.emplace_back(line);
    }
    return report;
}

std::string CrashReport::signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGABRT:
        return "SIGABRT";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    default:
        return stringWithFormat("signal %d", signalNumber);
    }
}

std::string CrashReport::formattedText() const
{
    std::string text;
    text += stringWithFormat("Incident Identifier: %lld-%lld-%lld\n", static_cast<long long>(processId),
        static_cast<long long>(threadId), static_cast<long long>(crashTime));
    text += stringWithFormat("Process:         %@ [%lld]\n", processName, static_cast<long long>(processId));
    text += stringWithFormat("Date/Time:       %@\n", utcDateText(crashTime));
    text += stringWithFormat("OS Version:      %@\n\n", system);
    text += stringWithFormat(
        "Exception Type:  %@ (%@)\n", signalName(signalNumber), signalCodeName(signalNumber, signalCode));
    text += stringWithFormat("Exception Codes: 0x%016llx\n", static_cast<unsigned long long>(faultAddress));
    text += stringWithFormat("Crashed Thread:  %lld\n\n", static_cast<long long>(threadId));
    text += stringWithFormat("Thread %lld Crashed:\n", static_cast<long long>(threadId));
    for (size_t i = 0; i < backtrace.size(); ++i)
        text += stringWithFormat("%-3zu %@\n", i, backtrace[i]);
    if (!backtraceComplete)
        text += "(backtrace incomplete)\n";
    return text;
}

// ---- CrashCapture ------------------------------------------------------------------------

std::string CrashCapture::reportsDirectory()
{
    return Paths::join(Paths::libraryDirectory(), "CrashReports");
}

std::string CrashCapture::pendingReportPath()
{
    return Paths::join(reportsDirectory(), kPendingName);
}

Expected<void> CrashCapture::enable()
{
    std::lock_guard lock(g_configurationLock);
    if (g_enabled.load())
        return {};

    // The steps up to the sigaction loop prepare what the handler reads, so they must finish
    // before the first handler is installed: a signal can arrive right after that.
    const std::string folder = reportsDirectory();
    if (Expected<void> made = createDirectories(folder); !made)
        return made.error();
    if (!copyPath(g_state.partialPath, Paths::join(folder, kPartialName))
        || !copyPath(g_state.pendingPath, Paths::join(folder, kPendingName)))
        return captureError(ENAMETOOLONG, "cannot use the crash report folder " + folder);

    // Opened now and kept open so that the handler needs no new descriptor, which a crashing
    // process may be unable to get. Mode 0600 lets only the file's owner read the report.
    int fd = ::open(g_state.partialPath, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return captureError(errno, stringWithFormat("cannot open %s", g_state.partialPath));
    g_state.fd = fd;

    // The first backtrace loads the unwinder, which allocates; do it now, not in the handler.
    void* frames[4];
    ::backtrace(frames, 4);
    describeProcessAndSystem();
    installAlternateStack();

    struct sigaction action { };
    action.sa_sigaction = &crashHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kCapturedSignals) {
        if (::sigaction(signalNumber, &action, &g_state.previous[signalNumber]) != 0) {
            int failure = errno;
            // Puts back the handlers installed before the failing one. If SIGABRT fails, SIGSEGV
            // and SIGBUS are restored and the loop stops at SIGABRT. The errno value was saved
            // first because these calls may change it.
            for (int installed : kCapturedSignals) {
                if (installed == signalNumber)
                    break;
                ::sigaction(installed, &g_state.previous[installed], nullptr);
            }
            ::close(g_state.fd);
            g_state.fd = -1;
            return captureError(failure, "cannot install the crash handlers");
        }
    }
    // A report written during an earlier enabled period leaves 2 here, which would keep the
    // handler from writing another.
    g_handling.store(0);
    g_enabled.store(true);
    return {};
}

void CrashCapture::disable()
{
    std::lock_guard lock(g_configurationLock);
    if (!g_enabled.load())
        return;
    // The earlier handlers return before the descriptor is closed, so a signal arriving after this
    // loop no longer leads to the report file. A report already renamed to its pending name is not
    // affected by the unlink below.
    for (int signalNumber : kCapturedSignals)
        ::sigaction(signalNumber, &g_state.previous[signalNumber], nullptr);
    ::close(g_state.fd);
    g_state.fd = -1;
    ::unlink(g_state.partialPath);
    g_enabled.store(false);
}

bool CrashCapture::isEnabled()
{
    return g_enabled.load();
}

void CrashCapture::setApplicationData(std::span<const uint8_t> data)
{
    std::lock_guard lock(g_configurationLock);
    auto copy = std::make_unique<ApplicationData>();
    copy->bytes.assign(data.begin(), data.end());
    // The release store pairs with the acquire load in writeReport, so a handler that sees the new
    // pointer also sees the bytes copied above.
    g_applicationData.store(copy.get(), std::memory_order_release);
    g_allApplicationData.push_back(std::move(copy));
}

bool CrashCapture::hasPendingReport()
{
    // Any file system error counts as no report.
    std::error_code ignored;
    return std::filesystem::is_regular_file(pendingReportPath(), ignored);
}

Expected<std::vector<uint8_t>> CrashCapture::loadPendingReport()
{
    const std::string path = pendingReportPath();
    std::error_code sizeError;
    uintmax_t size = std::filesystem::file_size(path, sizeError);
    if (sizeError)
        return fileError(sizeError.value(), path, "read");
    // A file over the limit gets an error of its own here. Its size could still change before the
    // read, so readFile is given the limit too.
    if (size > kMaxReportBytes)
        return captureError(EFBIG, stringWithFormat("the crash report %@ is too large", path));
    return readFile(path, kMaxReportBytes);
}

Expected<void> CrashCapture::purgePendingReport()
{
    const std::string path = pendingReportPath();
    // A report that is already gone counts as removed, so calling this twice succeeds.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return fileError(errno, path, "remove");
    return {};
}

} // namespace platform
