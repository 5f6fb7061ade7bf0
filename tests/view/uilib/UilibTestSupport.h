#pragma once

// What the UI library's tests share: virtual time on the main run loop, a frame drawn
// into a bitmap, and the box of the pixels a drawing painted.

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"

#include <gtest/gtest.h>

namespace uilibtest {

class VirtualTime : public testing::Test {
protected:
    void SetUp() override { platform::RunLoop::main().reset(); }
    void TearDown() override
    {
        platform::Layer::resetAnimations();
        platform::ViewAnimation::reset();
        platform::RunLoop::main().reset();
        platform::Application::reset();
    }
    // Runs the main loop until `seconds` after the start.
    void runTo(double seconds) { platform::RunLoop::main().runUntilDate(kStart + seconds); }
    double now() const { return clock.now() - kStart; }

    static constexpr double kStart = 100;
    platform::ManualClock clock { kStart };
    platform::Clock::ScopedOverride useClock { clock };
};

// The view's drawRect into a bitmap of its bounds at scale 1.
inline Ref<platform::GraphicsContext> drawView(platform::View& view)
{
    platform::Size size = view.bounds().size;
    auto context = platform::GraphicsContext::bitmapContext(uint32_t(size.width), uint32_t(size.height), 1);
    platform::pushGraphicsContext(*context);
    view.drawRect(view.bounds());
    platform::popGraphicsContext();
    return context;
}

// The box (whole pixels) of the pixels with alpha above `minAlpha`; empty when none.
inline platform::Rect paintedBox(const platform::GraphicsContext& context, uint8_t minAlpha = 128)
{
    int minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
    for (uint32_t y = 0; y < context.pixelHeight(); ++y)
        for (uint32_t x = 0; x < context.pixelWidth(); ++x)
            if (context.pixelAt(x, y).a > minAlpha) {
                minX = std::min(minX, int(x));
                minY = std::min(minY, int(y));
                maxX = std::max(maxX, int(x));
                maxY = std::max(maxY, int(y));
            }
    if (maxX < 0)
        return {};
    return platform::Rect::make(float(minX), float(minY), float(maxX - minX + 1), float(maxY - minY + 1));
}

} // namespace uilibtest
