#pragma once

// Virtual time and a finger for the controls' tests: the main run loop on a manual
// clock, a window of the default screen, and touches whose timestamps are the clock's.

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace controls_test {

class VirtualTimeFixture : public ::testing::Test {
protected:
    void SetUp() override { platform::RunLoop::main().reset(); }
    void TearDown() override
    {
        platform::RunLoop::main().reset();
        platform::Application::reset();
    }

    double now() const { return clock.now(); }
    void runFor(double seconds) { platform::RunLoop::main().runFor(seconds); }
    // Runs frames until `done` holds, at most `limit` seconds; false when it never did.
    template <typename F> bool runUntil(F done, double limit = 30)
    {
        return platform::RunLoop::main().runUntil([&] { return done(); }, now() + limit);
    }

    void down(platform::Point p, int64_t finger = 1)
    {
        window->handleFingers({ { finger, platform::TouchPhase::Began, p } }, now());
    }
    void moveTo(platform::Point p, int64_t finger = 1)
    {
        window->handleFingers({ { finger, platform::TouchPhase::Moved, p } }, now());
    }
    void up(platform::Point p, int64_t finger = 1)
    {
        window->handleFingers({ { finger, platform::TouchPhase::Ended, p } }, now());
    }
    void cancel(int64_t finger = 1)
    {
        window->handleFingers({ { finger, platform::TouchPhase::Cancelled, {} } }, now());
    }
    // A finger from `from` to `to` in `steps` moves, one a frame, then lifted on the last frame.
    void drag(platform::Point from, platform::Point to, int steps, bool lift = true)
    {
        down(from);
        for (int i = 1; i <= steps; ++i) {
            clock.advance(1.0 / 60);
            float t = float(i) / float(steps);
            moveTo({ from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t });
        }
        if (lift)
            up(to);
    }

    platform::ManualClock clock { 100.0 };
    platform::Clock::ScopedOverride clockOverride { clock };
    Ref<platform::Window> window = platform::Window::windowWithFrame(platform::Rect::make(0, 0, 480, 320));
};

} // namespace controls_test
