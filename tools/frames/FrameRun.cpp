/*
 * Plays a parsed run script against a window in virtual time and captures frames as PNGs. Times in
 * the interface are seconds since the start, converted to and from the clock's absolute time here.
 * The clock, the call origin and the main run loop are shared by the whole process, while each
 * script remembers how far its touches have been played.
 */
#include "FrameRun.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/GL.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

using namespace platform;

namespace {

// The clock's reading at zero seconds: runUntil(2.5) asks the loop for 1002.5, and runSeconds
// subtracts the same 1000.
constexpr double kStart = 1000;

Error scriptError(const std::string& message)
{
    return Error(RunScriptErrorDomain, 1, Value::dictionary({ { "NSLocalizedDescription", Value(message) } }));
}

} // namespace

ManualClock& runClock()
{
    // Created on first use and never deleted, so it stays valid for code running during exit.
    static ManualClock* clock = new ManualClock(kStart);
    return *clock;
}

double runSeconds()
{
    return runClock().now() - kStart;
}

void runUntil(double seconds)
{
    RunLoop::main().runUntilDate(kStart + seconds);
}

namespace {
double s_callOrigin = 0;
} // namespace

void setCallOrigin(double seconds)
{
    s_callOrigin = seconds;
}

void printCall(const std::string& who, const std::string& what)
{
    // With an origin of 2, a call at 3.5 seconds prints 1.500.
    std::printf("%.3f %-13s %s\n", runSeconds() - s_callOrigin, who.c_str(), what.c_str());
}

Expected<FrameCamera> FrameCamera::make(Size points, float scale)
{
    // The casts drop fractions: 33 points at scale 1.5 give 49 pixels. Context and compositor must
    // share this size.
    auto width = uint32_t(points.width * scale), height = uint32_t(points.height * scale);
    auto context = GLContext::createHeadless(width, height);
    if (!context)
        return context.error();
    FrameCamera camera;
    camera.m_context = *context;
    camera.m_compositor = makeRef<Compositor>(width, height, scale);
    return camera;
}

Expected<void> FrameCamera::shoot(Window& window, const std::string& path)
{
    // Binding comes first because glClear acts on the bound framebuffer; clearing keeps the
    // previous shot from showing through.
    m_context->bindFramebuffer();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    m_compositor->renderWindow(window);
    return m_context->writePNG(path);
}

Expected<FramesScript> FramesScript::parse(const std::string& text, const std::string& name)
{
    Expected<RunScript> script = RunScript::parse(text, name);
    if (!script)
        return script.error();
    FramesScript frames;
    for (const DeviceEvent& event : script->events()) {
        switch (event.kind) {
        case DeviceEvent::Kind::Touch:
            frames.touches.push_back(event);
            break;
        case DeviceEvent::Kind::Png:
            frames.pngs.emplace_back(event.time, event.text);
            break;
        case DeviceEvent::Kind::End:
            break;
        // One unsupported event rejects the whole script.
        default:
            return scriptError(stringWithFormat(
                "run script %@, line %d: qv-frames does not play \"%@\"", name, int(event.line), event.verb));
        }
        // The latest time of any kind of event, so a touch at 2 outlasts an "end" at 1.
        frames.end = std::max(frames.end, event.time);
    }
    return frames;
}

void FramesScript::playTouchesUntil(double time, Window& window)
{
    // Stops at the first touch not yet due, so touches must be in time order. m_next persists
    // between calls, so none is played twice.
    while (m_next < touches.size() && touches[m_next].time <= time) {
        const DeviceEvent& touch = touches[m_next++];
        TouchPhase phase = touch.verb == "down" ? TouchPhase::Began
            : touch.verb == "move"              ? TouchPhase::Moved
            : touch.verb == "up"                ? TouchPhase::Ended
                                                : TouchPhase::Cancelled;
        // Passes the touch's scripted time, not the time argument, even when it is played late.
        window.handleFingers({ { touch.finger, phase, Point { float(touch.x), float(touch.y) } } }, touch.time);
    }
}
