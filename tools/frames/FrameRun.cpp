#include "FrameRun.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/GL.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

using namespace platform;

namespace {

constexpr double kStart = 1000;

Error scriptError(const std::string& message)
{
    return Error(TouchScriptErrorDomain, 1, Value::dictionary({ { "NSLocalizedDescription", Value(message) } }));
}

} // namespace

ManualClock& runClock()
{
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
    std::printf("%.3f %-13s %s\n", runSeconds() - s_callOrigin, who.c_str(), what.c_str());
}

Expected<FrameCamera> FrameCamera::make(Size points, float scale)
{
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
    m_context->bindFramebuffer();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    m_compositor->renderWindow(window);
    return m_context->writePNG(path);
}

Expected<RunScript> RunScript::parse(const std::string& text, const std::string& name)
{
    RunScript script;
    std::string touchLines;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::string time, verb;
        words >> time >> verb;
        if (time.empty() || time[0] == '#') {
            touchLines += "\n";
            continue;
        }
        char* end = nullptr;
        double at = std::strtod(time.c_str(), &end);
        if (end == time.c_str() || *end || !(at >= 0) || at > 3600)
            return scriptError(stringWithFormat("%@:%d: not a time: %@", name, number, time));
        if (verb == "png") {
            std::string file;
            words >> file;
            // Names come from the script: plain names only, no folders.
            if (file.empty() || file.find('/') != std::string::npos || file.find("..") != std::string::npos)
                return scriptError(stringWithFormat("%@:%d: not a PNG name", name, number));
            script.pngs.emplace_back(at, file);
            touchLines += "\n";
        } else if (verb == "end") {
            script.end = at;
            touchLines += "\n";
        } else if (verb == "down" || verb == "move" || verb == "up" || verb == "cancel") {
            touchLines += line + "\n";
        } else {
            return scriptError(stringWithFormat("%@:%d: qv-frames does not play \"%@\"", name, number, verb));
        }
        script.end = std::max(script.end, at);
    }
    auto touches = TouchScript::parse(touchLines, name);
    if (!touches)
        return touches.error();
    script.touches = std::move(*touches);
    return script;
}
