#pragma once

// The screen's rectangles turned for the game's landscape layout: the screen reports
// its bounds portrait (320 x 480 on the phone), the game lays out on 480 x 320.

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Geometry.h"

namespace UIScreen {

using Screen = platform::DeviceProfile::Screen;

// The screen of the device profile in force.
Screen mainScreen();

// At origin (0, 0), the width the screen's height and the height its width; the
// empty rectangle for a missing screen.
platform::Rect rotatedBounds(const Screen* screen);
platform::Rect rotatedApplicationFrame(const Screen* screen);

// The main screen's rotated application frame: what the game's full-screen views take.
platform::Rect mainRotatedApplicationFrame();

} // namespace UIScreen
