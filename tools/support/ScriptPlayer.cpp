/*
 * Drives a headless director and window through a timed script. run() brings the clock to each
 * event's time through advanceTo(), then sends the touch, writes the picture or hands the line to
 * the derived probe's step(). Actions queued with later() share that time line and run inside
 * advanceTo(), in order of time. A failure is recorded in m_status, which run() and advanceTo()
 * check to stop.
 */
#include "ScriptPlayer.h"

#include "FramePNG.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"
#include "view/engine/director/CCDirectorIOS.h"

#include <algorithm>
#include <cstdio>

namespace toolsupport {

// Script times count from here, so the clock the probe runs on must be in place before the player
// is made.
ScriptPlayer::ScriptPlayer(const char* program, CCDirectorIOS& director, platform::Window& window, std::string outDir)
    : m_program(program)
    , m_start(platform::Clock::shared().now())
    , m_director(director)
    , m_window(window)
    , m_outDir(std::move(outDir))
{
}

int ScriptPlayer::run(const platform::RunScript& script)
{
    for (const platform::DeviceEvent& event : script.events()) {
        advanceTo(event.time);
        if (m_status)
            return m_status;
        switch (event.kind) {
        case platform::DeviceEvent::Kind::Touch:
            touch(event.verb, event.finger, CGPointMake(float(event.x), float(event.y)));
            break;
        case platform::DeviceEvent::Kind::Png:
            png(event.text);
            break;
        case platform::DeviceEvent::Kind::End:
            return m_status;
        case platform::DeviceEvent::Kind::Custom:
            step(event.text, event.line);
            break;
        default:
            return platform::CommandLine::fail(m_program,
                platform::stringWithFormat(
                    "run script line %zu: %@ is not played by this probe", event.line, event.verb));
        }
    }
    // A script without an end line gets 0.2 seconds more, so that late actions still run, such as
    // a finger lifted 0.05 seconds after it went down. An end line returns at once and leaves
    // them.
    advanceTo(seconds() + 0.2);
    return m_status;
}

double ScriptPlayer::seconds() const
{
    return platform::Clock::shared().now() - m_start;
}

void ScriptPlayer::advanceTo(double time)
{
    // Going from 0 to 0.05 on a manual clock takes three steps, to about 0.0167, 0.0333 and 0.05,
    // the last one cut to `time`. The small margins keep rounding from adding an extra, almost
    // empty step.
    while (seconds() + 1e-9 < time && !m_status) {
        double next = std::min(time, seconds() + 1.0 / 60);
        while (!m_pending.empty() && m_pending.front().first <= next + 1e-9) {
            // The action is copied out and erased before it runs, because it may call later()
            // itself and so change m_pending.
            auto [at, action] = m_pending.front();
            m_pending.erase(m_pending.begin());
            platform::RunLoop::main().runUntilDate(m_start + at);
            action();
        }
        platform::RunLoop::main().runUntilDate(m_start + next + 1e-6);
    }
}

void ScriptPlayer::later(double delay, std::function<void()> action)
{
    double at = seconds() + delay;
    // The list stays sorted because advanceTo() takes from its front. An action due at the same
    // time as another goes behind it, so equal times run in the order they were queued.
    auto place = std::find_if(m_pending.begin(), m_pending.end(), [&](const auto& p) { return p.first > at; });
    m_pending.insert(place, { at, std::move(action) });
}

void ScriptPlayer::touch(const std::string& verb, int finger, CGPoint point)
{
    using platform::TouchPhase;
    TouchPhase phase = verb == "down" ? TouchPhase::Began
        : verb == "move"              ? TouchPhase::Moved
        : verb == "up"                ? TouchPhase::Ended
                                      : TouchPhase::Cancelled;
    m_window.handleFingers({ { finger, phase, point } }, platform::Clock::shared().now());
}

void ScriptPlayer::queueTouch(double delay, const char* verb, CGPoint point)
{
    // The pointer `verb` is kept until the action runs, so it must outlive the delay, as a string
    // literal does.
    later(delay, [this, verb, point] { touch(verb, 1, point); });
}

void ScriptPlayer::png(const std::string& name)
{
    const std::string path = m_outDir + "/" + name + ".png";
    platform::Expected<platform::GLImage> image = m_director.readFrame();
    // The frame is handed over with its possible error still inside. `image` is read further down
    // only once the write has succeeded.
    if (platform::Expected<void> written = writeFramePNG(image, path); !written) {
        fail(path + ": " + written.error().description());
        return;
    }
    std::printf("%.2f png %s (%u x %u)\n", scriptTime(), path.c_str(), image->width, image->height);
}

void ScriptPlayer::say(const std::string& line)
{
    std::printf("%.2f %s\n", scriptTime(), line.c_str());
}

void ScriptPlayer::fail(const std::string& message)
{
    m_status = platform::CommandLine::fail(m_program, message);
}

void ScriptPlayer::failNoStep(const std::string& name, size_t line)
{
    fail(platform::stringWithFormat("run script line %zu: no step %@", line, name));
}

} // namespace toolsupport
