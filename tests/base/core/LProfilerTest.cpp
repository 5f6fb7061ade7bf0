#include "base/core/LProfiler.h"
#include "platform/foundation/Clock.h"

#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A private profiler on a manual clock, so the printed times are exact.
class Core_LProfiler : public ::testing::Test {
protected:
    platform::ManualClock clock;
    platform::Clock::ScopedOverride useClock { clock };
    Ref<LProfiler> profiler = makeRef<LProfiler>();
    testsupport::TraceCapture capture;
};

TEST_F(Core_LProfiler, PrintsNestedMarksWithTotalElapsedAndBlockTimes)
{
    profiler->startMark("load");
    clock.advance(0.5);
    profiler->mark("strings");
    clock.advance(0.25);
    profiler->startMark("definitions");
    clock.advance(1.0);
    profiler->mark("parsed");
    clock.advance(0.5);
    profiler->endMark("definitions");
    clock.advance(0.25);
    profiler->endMark("load");
    profiler->flushAndPrintTimes();

    // Start and end marks share an indentation; marks between them sit one space deeper.
    EXPECT_EQ(capture.lines(),
        (Lines { "\n Total Elapsed Block     Label\n"
                 " 0.000  0.000  0.000     load\n"
                 " 0.500  0.500  0.500      strings\n"
                 " 0.750  0.250  0.750      definitions\n"
                 " 1.750  1.000  1.000       parsed\n"
                 " 2.250  0.500  2.250      definitions\n"
                 " 2.500  0.250  2.500     load\n" }));
    EXPECT_EQ(profiler->entryCount(), 0);
}

TEST_F(Core_LProfiler, DropsMarksBeyondTheTable)
{
    for (int i = 0; i < LProfiler::MaxEntries; ++i)
        profiler->startMark("kept");
    profiler->endMark("dropped");
    EXPECT_EQ(profiler->entryCount(), LProfiler::MaxEntries);

    profiler->flushAndPrintTimes();
    Lines lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '\n'), 2 + LProfiler::MaxEntries);
    EXPECT_EQ(lines[0].find("dropped"), std::string::npos);
    // Deeper than the block table still prints, indented by its level.
    EXPECT_NE(lines[0].find(std::string(LProfiler::MaxEntries, ' ') + "kept\n"), std::string::npos);
}

TEST_F(Core_LProfiler, OtherThreadsNeitherMarkNorFlush)
{
    profiler->startMark("main");
    std::thread other([&] {
        profiler->startMark("other");
        profiler->mark("other");
        profiler->flushAndPrintTimes();
    });
    other.join();
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(profiler->entryCount(), 1);

    profiler->flushAndPrintTimes();
    EXPECT_EQ(capture.lines(), (Lines { "\n Total Elapsed Block     Label\n 0.000  0.000  0.000     main\n" }));

    // After a flush the next thread to start a mark becomes the working thread.
    std::thread next([&] {
        profiler->startMark("next");
        profiler->flushAndPrintTimes();
    });
    next.join();
    EXPECT_EQ(capture.lines().size(), 2u);
}

TEST(Core_TimeDelta, ReturnsSecondsSinceTheStoredTimeAndStoresNow)
{
    platform::ManualClock clock(0, 1700000000.75);
    platform::Clock::ScopedOverride useClock(clock);
    timeval stored {};
    getTimeDeltaAndUpdate(&stored);
    EXPECT_EQ(stored.tv_sec, 1700000000);
    EXPECT_EQ(stored.tv_usec, 750000);

    EXPECT_EQ(getTimeDeltaAndUpdate(&stored), 0.0); // twice in a row

    clock.advance(0.5); // the microseconds wrap: a second is borrowed
    EXPECT_FLOAT_EQ(getTimeDeltaAndUpdate(&stored), 0.5f);
    EXPECT_EQ(stored.tv_sec, 1700000001);
    EXPECT_EQ(stored.tv_usec, 250000);
}

TEST(Core_TimeDelta, RealClockGivesASmallNonNegativeDelta)
{
    timeval stored {};
    getTimeDeltaAndUpdate(&stored);
    double delta = getTimeDeltaAndUpdate(&stored);
    EXPECT_GE(delta, 0.0);
    EXPECT_LT(delta, 60.0); // only a sanity bound, not a timing
}

} // namespace
