/*
 * Holds what the scripted screens have in common: call lines stamped with seconds since a shared
 * start time, a controller that prints its lifecycle through them, and the frame loop. The loop
 * lets its caller advance the screen to a frame's time, draws the window into a headless GL
 * context and saves the frames asked for. A screen sets the start time before its first printed
 * call.
 */
#include "DemoRun.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Format.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace platform;

namespace {

// Shared by all printed lines. Left at 0, a clock that starts at 1000 would print 1000.000 for the
// first call.
double s_demoStartTime = 0;

} // namespace

void setDemoStartTime(double seconds)
{
    s_demoStartTime = seconds;
}

void printDemoCall(const std::string& who, const std::string& call)
{
    // A clock at 1003.25 with a start of 1000 prints 3.250. Names are padded to 8 characters to
    // keep the calls in a column.
    std::printf("%.3f %-8s %s\n", Clock::shared().now() - s_demoStartTime, who.c_str(), call.c_str());
}

// Subclasses that override this call it first, as PetsController does, to keep the line ahead of
// their own set-up.
void TracedController::viewDidLoad()
{
    say("viewDidLoad");
}

void TracedController::viewWillAppear(bool animated)
{
    say(animated ? "willAppear animated" : "willAppear");
}

void TracedController::viewDidAppear(bool animated)
{
    say(animated ? "didAppear animated" : "didAppear");
}

void TracedController::viewWillDisappear(bool animated)
{
    say(animated ? "willDisappear animated" : "willDisappear");
}

void TracedController::viewDidDisappear(bool animated)
{
    say(animated ? "didDisappear animated" : "didDisappear");
}

int playDemoFrames(Window& window, double endSeconds, const std::vector<double>& pngTimes, const std::string& outDir,
    const std::string& prefix, const std::function<void(double)>& advance)
{
    float scale = Screen::mainScreen().scale();
    Rect bounds = window.bounds();
    // Points become pixels here: 480 by 320 at scale 2 gives 960 by 640.
    auto pixelsWide = uint32_t(bounds.size.width * scale), pixelsHigh = uint32_t(bounds.size.height * scale);
    auto context = GLContext::createHeadless(pixelsWide, pixelsHigh);
    if (!context)
        return CommandLine::fail("qv-ui", "no GL context: " + context.error().description());
    auto compositor = makeRef<Compositor>(pixelsWide, pixelsHigh, scale);
    std::filesystem::create_directories(outDir);
    std::vector<bool> written(pngTimes.size(), false);
    // The run is stretched to the latest PNG time: an end of 4.5 with a picture at 6 plays to 6.
    // The empty case is split off because max_element would return an end iterator that must not
    // be read.
    double end = std::max(endSeconds, pngTimes.empty() ? 0.0 : *std::max_element(pngTimes.begin(), pngTimes.end()));
    int status = 0;
    // Time comes from the frame number, not from a running sum, so rounding errors do not build
    // up. The 1e-9 keeps a last frame that lands a hair past the end.
    for (int frame = 0; frame * (1.0 / 60) <= end + 1e-9; ++frame) {
        double time = frame / 60.0;
        advance(time);
        (*context)->bindFramebuffer();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        compositor->renderWindow(window);
        for (size_t i = 0; i < pngTimes.size(); ++i) {
            // A time between two frames takes the later one: 1.01 is met by frame 61, at 1.0167 s.
            if (written[i] || time + 1e-9 < pngTimes[i])
                continue;
            // Marked before the write, so a failed picture is reported once and not tried again on
            // later frames.
            written[i] = true;
            std::string path = stringWithFormat("%@/%@-%.2f.png", outDir, prefix, pngTimes[i]);
            if (auto done = (*context)->writePNG(path); !done) {
                status = CommandLine::fail("qv-ui", "cannot write " + path + ": " + done.error().description());
                continue;
            }
            std::printf("wrote %s\n", path.c_str());
        }
    }
    // Purged while the headless context it drew with still exists.
    compositor->purge();
    return status;
}
