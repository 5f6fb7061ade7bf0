/*
 * Kills child processes on purpose, reads the crash report they leave from the parent, and feeds
 * hand-written report texts to the parser. A crash runs in enableAndCrash inside EXPECT_EXIT, so
 * the test process survives it and picks the report up afterwards as the pending one. From there
 * loadPending turns the bytes into a CrashReport whose fields and formatted text are compared with
 * what the child was told to do. The two parser tests at the end need no crash and work on literal
 * text.
 */
#include "platform/foundation/CrashCapture.h"

#include "support/CrashCaptureTest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::CrashCapture;
using platform::CrashReport;

namespace {

std::span<const uint8_t> bytesOf(std::string_view text)
{
    // The span borrows the text's memory, so the string has to outlive whatever reads the span.
    return { reinterpret_cast<const uint8_t*>(text.data()), text.size() };
}

// The child died: killed by the signal, or ended by a sanitizer that took it over.
bool crashed(int status)
{
    // A plain exit with status 0 counts as "did not crash", which is why enableAndCrash ends in
    // _Exit(0) when it fails to die.
    return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

// A page that exists but cannot be written: storing to it is a real SIGSEGV that no
// sanitizer check intercepts first.
void* readOnlyPage()
{
    // mmap and munmap work in whole pages, so a length of 4096 still covers one page where pages
    // are larger.
    void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return page == MAP_FAILED ? nullptr : page;
}

// Runs in the death test's child and does not return. A given page takes precedence: the store to
// it decides the signal, and signalNumber is then not looked at.
void enableAndCrash(int signalNumber, void* faultPage)
{
    CrashCapture::setApplicationData(bytesOf("User ID: 42\n"));
    if (!CrashCapture::enable())
        std::_Exit(0); // the parent sees "no crash" and fails
    // The volatile access keeps the compiler from dropping a store whose value nobody reads.
    if (faultPage) {
        *static_cast<volatile int*>(faultPage) = 1;
    } else if (signalNumber == SIGABRT) {
        // abort() ends the process even if a SIGABRT handler returns, which raise() would not do.
        std::abort();
    } else {
        ::raise(signalNumber);
    }
    // Reached only when the signal failed to end the process; status 0 then makes crashed() false
    // and fails the death test.
    std::_Exit(0);
}

// Uses EXPECT rather than ASSERT because ASSERT can only return from a void function. After a
// failure the caller gets an empty report and goes on, so its own checks may fail as well.
CrashReport loadPending()
{
    auto bytes = CrashCapture::loadPendingReport();
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().description());
    if (!bytes)
        return {};
    auto report = CrashReport::parse(*bytes);
    EXPECT_TRUE(report) << (report ? "" : report.error().description());
    return report ? *report : CrashReport {};
}

using Foundation_CrashCapture = testsupport::CrashCaptureTest;

struct SignalCase {
    int signalNumber;
    // Chooses a real store to a read-only page instead of raise(). The fault address is compared
    // only in that case, since a raised signal has no faulting access.
    bool hardwareFault;
    // Serves both as the expected signalName() result and as the test's name suffix, so it must be
    // unique and made of letters, digits or underscores.
    const char* name;
};

class Foundation_CrashCaptureSignals : public Foundation_CrashCapture,
                                       public ::testing::WithParamInterface<SignalCase> { };

} // namespace

TEST_P(Foundation_CrashCaptureSignals, FatalSignalLeavesOnePendingReportWithStackAndApplicationData)
{
    const SignalCase& c = GetParam();
    void* page = c.hardwareFault ? readOnlyPage() : nullptr;
    ASSERT_TRUE(!c.hardwareFault || page);
    // A report left over from before would make the check after the crash meaningless.
    EXPECT_FALSE(CrashCapture::hasPendingReport());

    // The empty pattern accepts whatever the child prints; crashed() alone judges how it ended.
    EXPECT_EXIT(enableAndCrash(c.signalNumber, page), crashed, "");

    ASSERT_TRUE(CrashCapture::hasPendingReport());
    CrashReport report = loadPending();
    EXPECT_EQ(report.signalNumber, c.signalNumber);
    EXPECT_EQ(CrashReport::signalName(report.signalNumber), c.name);
    EXPECT_EQ(std::string(report.applicationData.begin(), report.applicationData.end()), "User ID: 42\n");
    EXPECT_TRUE(report.backtraceComplete);
    // The depth of the stack depends on the build, so just a lower bound is checked.
    EXPECT_GE(report.backtrace.size(), 2u);
    EXPECT_NE(report.processId, ::getpid()); // written by the child
    if (c.hardwareFault) {
        // Holds because a forked child inherits the parent's mapping at the same address.
        EXPECT_EQ(report.faultAddress, reinterpret_cast<uintptr_t>(page));
    }

    std::string text = report.formattedText();
    EXPECT_NE(text.find(std::string("Exception Type:  ") + c.name), std::string::npos) << text;
    // The first frame, numbered 0, must follow the heading directly.
    EXPECT_NE(text.find("Crashed:\n0   "), std::string::npos) << text;

    ASSERT_TRUE(CrashCapture::purgePendingReport());
    EXPECT_FALSE(CrashCapture::hasPendingReport());
    if (page)
        ::munmap(page, 4096);
}

// SIGSEGV alone comes from a real memory fault; the other four are sent by abort() or raise(). The
// last argument names the instances after their signal instead of by index.
INSTANTIATE_TEST_SUITE_P(Signals, Foundation_CrashCaptureSignals,
    ::testing::Values(SignalCase { SIGSEGV, true, "SIGSEGV" }, SignalCase { SIGBUS, false, "SIGBUS" },
        SignalCase { SIGABRT, false, "SIGABRT" }, SignalCase { SIGILL, false, "SIGILL" },
        SignalCase { SIGFPE, false, "SIGFPE" }),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

TEST_F(Foundation_CrashCapture, SegmentationFaultIsDescribedWithItsCodeAndAddress)
{
    void* page = readOnlyPage();
    ASSERT_TRUE(page);
    EXPECT_EXIT(enableAndCrash(SIGSEGV, page), crashed, "");
    CrashReport report = loadPending();
    char address[32];
    // The address is padded to 16 hex digits: with "0x" and the terminating null that takes 19 of
    // the 32 bytes.
    std::snprintf(
        address, sizeof address, "0x%016llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(page)));
    std::string text = report.formattedText();
    // SEGV_ACCERR means the page is mapped but the access is not permitted; an unmapped address
    // would give SEGV_MAPERR.
    EXPECT_NE(text.find("Exception Type:  SIGSEGV (SEGV_ACCERR)"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("Exception Codes: ") + address), std::string::npos) << text;
    ::munmap(page, 4096);
}

TEST_F(Foundation_CrashCapture, NoCrashLeavesNoReport)
{
    ASSERT_TRUE(CrashCapture::enable());
    EXPECT_TRUE(CrashCapture::isEnabled());
    CrashCapture::disable();
    EXPECT_FALSE(CrashCapture::hasPendingReport());
    // error() throws when there is a value, so a report found here would fail the test too.
    EXPECT_TRUE(CrashCapture::loadPendingReport().error().code == ENOENT);
}

TEST_F(Foundation_CrashCapture, DisableGivesTheSignalsBackToTheirEarlierHandlers)
{
    // SIGILL stands in for the handled signals. An own handler is installed first, so that getting
    // it back can be told apart from a reset to the default action.
    struct sigaction mine { };
    mine.sa_handler = [](int) {};
    struct sigaction old { };
    ASSERT_EQ(::sigaction(SIGILL, &mine, &old), 0);

    ASSERT_TRUE(CrashCapture::enable());
    // With a null new action, sigaction only reads the current one.
    struct sigaction during { };
    ::sigaction(SIGILL, nullptr, &during);
    EXPECT_NE(during.sa_handler, mine.sa_handler);
    CrashCapture::disable();
    struct sigaction after { };
    ::sigaction(SIGILL, nullptr, &after);
    EXPECT_EQ(after.sa_handler, mine.sa_handler);

    ::sigaction(SIGILL, &old, nullptr);
}

TEST(Foundation_CrashReport, DamagedFilesAreRefusedWithoutCrashing)
{
    // The length 3 counts "abc" without the newline after it. This text must parse first, so that
    // the refusals below can be put down to the damage.
    const std::string good = "QuillvaleCrashReport 1\nsignal: 11\ncode: 1\naddress: 0x0000000000000010\npid: 7\n"
                             "tid: 8\ntime: 1700000000\nprocess: quillvale\nsystem: Linux 6.1 x86_64\nappdata: 3\n"
                             "abc\nbacktrace:\nframe0\nframe1\nend\n";
    ASSERT_TRUE(CrashReport::parse(bytesOf(good)));

    struct Case {
        const char* what;
        std::string bytes;
    };
    // In the wrong-length case, 1 byte takes just the "a", and "bc" stands where the line should
    // end. The last case keeps 60 bytes of the good text, which stops inside the address line,
    // before the application data and the backtrace.
    const Case cases[] = {
        { "empty", "" },
        { "foreign file", "hello\nworld\n" },
        { "application data longer than the file", "QuillvaleCrashReport 1\nsignal: 11\nappdata: 999999\nabc\n" },
        { "application data of the wrong length", "QuillvaleCrashReport 1\nsignal: 11\nappdata: 1\nabc\nbacktrace:\n" },
        { "negative length", "QuillvaleCrashReport 1\nsignal: 11\nappdata: -5\n" },
        { "no signal", "QuillvaleCrashReport 1\nappdata: 0\n\nbacktrace:\n" },
        { "signal out of range", "QuillvaleCrashReport 1\nsignal: 4096\nappdata: 0\n\nbacktrace:\n" },
        { "bad address", "QuillvaleCrashReport 1\nsignal: 11\naddress: 12zz\nappdata: 0\n\nbacktrace:\n" },
        { "no backtrace marker", "QuillvaleCrashReport 1\nsignal: 11\nappdata: 0\n\n" },
        { "cut in the header", good.substr(0, 60) },
    };
    for (const Case& c : cases)
        EXPECT_FALSE(CrashReport::parse(bytesOf(c.bytes))) << c.what;
}

TEST(Foundation_CrashReport, ReportCutInsideTheBacktraceStillReadsAndSaysSo)
{
    const std::string cut = "QuillvaleCrashReport 1\nsignal: 6\ncode: -6\naddress: 0x0000000000000000\npid: 7\n"
                            "tid: 7\ntime: 1700000000\nprocess: quillvale\nsystem: Linux\nappdata: 0\n\n"
                            "backtrace:\nframe0\nfra";
    auto report = CrashReport::parse(bytesOf(cut));
    ASSERT_TRUE(report);
    // The closing "end" line is missing, which marks the backtrace as incomplete; the half-written
    // "fra" is still kept as a frame.
    EXPECT_FALSE(report->backtraceComplete);
    EXPECT_EQ(report->backtrace, (std::vector<std::string> { "frame0", "fra" }));
    std::string text = report->formattedText();
    // On Linux, signal 6 is SIGABRT and code -6 is SI_TKILL.
    EXPECT_NE(text.find("Exception Type:  SIGABRT (SI_TKILL)"), std::string::npos) << text;
    // 1700000000 seconds after the epoch, written in UTC whatever the machine's time zone.
    EXPECT_NE(text.find("Date/Time:       2023-11-14 22:13:20 +0000"), std::string::npos) << text;
    EXPECT_NE(text.find("(backtrace incomplete)"), std::string::npos) << text;
}
