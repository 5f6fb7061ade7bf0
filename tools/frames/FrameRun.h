#pragma once

// qv-frames' headless drawing: a window composited by the GL compositor into a PNG, and
// the device's run script (touch lines, "png NAME" and "end") played in virtual time.

#include "platform/foundation/Clock.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunScript.h"
#include "platform/gl/GLContext.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Draws windows of one size into PNGs.
class FrameCamera {
public:
    static platform::Expected<FrameCamera> make(platform::Size points, float scale);
    platform::Expected<void> shoot(platform::Window& window, const std::string& path);

private:
    Ref<platform::GLContext> m_context;
    Ref<platform::Compositor> m_compositor;
};

// The parts of the device's run script this probe plays: touches (down, move, up, cancel),
// "png NAME" and "end"; any other line is refused naming its line.
struct FramesScript {
    std::vector<platform::DeviceEvent> touches;
    std::vector<std::pair<double, std::string>> pngs; // time, name
    double end = 0;
    static platform::Expected<FramesScript> parse(const std::string& text, const std::string& name);
    // Hands the window the touches due by `time` that were not played yet.
    void playTouchesUntil(double time, platform::Window& window);

private:
    size_t m_next = 0;
};

// Seconds on the probe's virtual clock since it started.
double runSeconds();
platform::ManualClock& runClock();
// Moves virtual time to `seconds` since the start, running the main loop on the way.
void runUntil(double seconds);
// "<seconds> <who> <what>", the seconds counted from the origin (the start of a part of the run).
void setCallOrigin(double seconds);
void printCall(const std::string& who, const std::string& what);
