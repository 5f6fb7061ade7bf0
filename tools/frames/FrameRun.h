#pragma once

// qv-frames' headless drawing: a window composited by the GL compositor into a PNG, and
// the run script (touch lines, "png NAME" and "end") played in virtual time.

#include "platform/foundation/Clock.h"
#include "platform/foundation/Error.h"
#include "platform/gl/GLContext.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/TouchScript.h"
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

struct RunScript {
    std::optional<platform::TouchScript> touches;
    std::vector<std::pair<double, std::string>> pngs; // time, name
    double end = 0;
    // DEVICE.md's run-script lines this probe plays: touches (down, move, up, cancel),
    // "png NAME" and "end"; other verbs are refused naming the line.
    static platform::Expected<RunScript> parse(const std::string& text, const std::string& name);
};

// Seconds on the probe's virtual clock since it started.
double runSeconds();
platform::ManualClock& runClock();
// Moves virtual time to `seconds` since the start, running the main loop on the way.
void runUntil(double seconds);
// "<seconds> <who> <what>", the seconds counted from the origin (the start of a part of the run).
void setCallOrigin(double seconds);
void printCall(const std::string& who, const std::string& what);
