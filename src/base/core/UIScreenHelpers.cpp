/*
 * Swaps width and height of the current device profile's screen rectangles for landscape layout.
 */
#include "base/core/UIScreenHelpers.h"

namespace UIScreen {
namespace {

platform::Rect rotated(const platform::Rect& rect)
{
    // The origin is dropped, not turned: a frame at (0, 20) of 320 x 460 becomes (0, 0) with 460 x
    // 320.
    return platform::Rect::make(0, 0, rect.size.height, rect.size.width);
}

} // namespace

Screen mainScreen()
{
    return platform::DeviceProfile::current().screen;
}

platform::Rect rotatedBounds(const Screen* screen)
{
    return screen ? rotated(screen->bounds) : platform::Rect {};
}

platform::Rect rotatedApplicationFrame(const Screen* screen)
{
    return screen ? rotated(screen->applicationFrame) : platform::Rect {};
}

platform::Rect mainRotatedApplicationFrame()
{
    const Screen screen = mainScreen();
    return rotatedApplicationFrame(&screen);
}

} // namespace UIScreen
