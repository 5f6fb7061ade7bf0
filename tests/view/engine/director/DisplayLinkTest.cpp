/*
 * Drives a display link from a hand-advanced clock and checks that its callbacks land on multiples
 * of 1/60 second, also after a slow frame, and stop once it is invalidated.
 */
#include "platform/gl/DisplayLink.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <vector>

using platform::DisplayLink;

class Engine_DisplayLink : public ::testing::Test {
protected:
    void SetUp() override { platform::RunLoop::main().reset(); }
    void TearDown() override { platform::RunLoop::main().reset(); }

    platform::ManualClock clock { 10.0 };
    platform::Clock::ScopedOverride clockOverride { clock };
};

TEST_F(Engine_DisplayLink, CallsOnTheRefreshGridEveryFrameIntervalAndSkipsMissedRefreshes)
{
    std::vector<double> stamps;
    bool stall = false;
    Ref<DisplayLink> link = DisplayLink::displayLinkWithCallback([&](DisplayLink& sender) {
        stamps.push_back(sender.timestamp() - 10.0);
        if (stall) {
            stall = false;
            clock.advance(0.1); // a frame that took six refreshes
        }
    });
    link->setFrameInterval(2);
    link->addToRunLoop(platform::RunLoop::main());
    // Refresh 6 falls exactly at 0.1 second, so the small extra keeps rounding from leaving it
    // out.
    platform::RunLoop::main().runFor(0.1 + 1e-6);
    ASSERT_EQ(stamps.size(), 3u); // refreshes 2, 4 and 6
    EXPECT_NEAR(stamps[0], 2 / 60.0, 1e-9);
    EXPECT_NEAR(stamps[2], 6 / 60.0, 1e-9);

    stall = true;
    stamps.clear();
    platform::RunLoop::main().runFor(0.2 + 1e-6);
    // The call at refresh 8 ran until refresh 14; the next one is the first refresh after it.
    ASSERT_GE(stamps.size(), 2u);
    EXPECT_NEAR(stamps[0], 8 / 60.0, 1e-9);
    // Refresh 15 rather than 16: after a stall the link does not wait out a full interval of two.
    EXPECT_NEAR(stamps[1], 15 / 60.0, 1e-9);

    link->invalidate();
    // Taken after invalidation, so any later call would show as a difference.
    uint64_t calls = link->callCount();
    platform::RunLoop::main().runFor(0.2);
    EXPECT_EQ(link->callCount(), calls);
}
