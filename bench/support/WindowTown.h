// The sample pack's town in the game's own window, as the window benchmarks show it: a
// window of the device's pixels (on the caller's display, else SDL's offscreen driver),
// the world director drawing into it, the dense town with its walkers and the town
// screen's HUD composited over the world, scrolled to the middle and drawn twice. And
// the clocks those benchmarks read.
#pragma once

#include "platform/foundation/Object.h"
#include "view/engine/support/CCGeometry.h"

#include <functional>
#include <memory>
#include <string>

class LGDirector;
class QVTownViewController;

namespace platform {
class Window;
class WindowSurface;
} // namespace platform

namespace qvbench {

// The process's CPU time and the monotonic wall time, in seconds.
double cpuSeconds();
double wallSeconds();

struct WindowTown {
    ~WindowTown();
    std::unique_ptr<platform::WindowSurface> surface;
    std::string content;
    LGDirector* director = nullptr;
    Ref<platform::Window> window;
    Ref<QVTownViewController> town;
    // The scroll layer's offset with the town's middle shown.
    CGPoint middle;
};

struct WindowTownOptions {
    const char* program = ""; // the window's title and the content folder's name
    int buildings = 200;
    int walkers = 50;
    bool unpacedSwaps = false; // see WindowSurface::Options
    // Runs once the walkers are placed, before the first frame.
    std::function<void(WindowTown&)> beforeFirstFrame;
};

// The town in its window; none when there is no window here (said so: nothing to
// measure) or when it could not be set up (reported through qvbench::fail).
std::unique_ptr<WindowTown> openWindowTown(const WindowTownOptions& options);

// Moves the town's view by `step` (points), back and forth around its middle: a step that
// would take it more than 500 points across or 250 up or down turns back first.
void scrollTownOneStep(WindowTown& town, CGPoint& step);

} // namespace qvbench
