#include "platform/ui/TouchScript.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"

#include <cmath>
#include <sstream>

namespace platform {

namespace {

Error touchScriptError(const std::string& name, size_t line, const std::string& problem)
{
    return Error(TouchScriptErrorDomain, 1,
        Value::dictionary({ { "file", name }, { "line", int64_t(line) },
            { "NSLocalizedDescription",
                stringWithFormat("touch script %@, line %d: %@", name, int(line), problem) } }));
}

} // namespace

Expected<TouchScript> TouchScript::parse(std::string_view text, const std::string& name)
{
    TouchScript script;
    std::istringstream in { std::string(text) };
    std::string line;
    size_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string phase;
        Step step;
        if (!(words >> step.time)) {
            if (line.find_first_not_of(" \t\r") == std::string::npos)
                continue;
            return touchScriptError(name, number, "expected: seconds phase finger x y");
        }
        if (!(words >> phase >> step.change.finger >> step.change.location.x >> step.change.location.y))
            return touchScriptError(name, number, "expected: seconds phase finger x y");
        std::string rest;
        if (words >> rest)
            return touchScriptError(name, number, "unexpected \"" + rest + "\"");
        if (phase == "down")
            step.change.phase = TouchPhase::Began;
        else if (phase == "move")
            step.change.phase = TouchPhase::Moved;
        else if (phase == "up")
            step.change.phase = TouchPhase::Ended;
        else if (phase == "cancel")
            step.change.phase = TouchPhase::Cancelled;
        else
            return touchScriptError(name, number, "unknown phase \"" + phase + "\"");
        if (!std::isfinite(step.time) || step.time < 0 || !std::isfinite(step.change.location.x)
            || !std::isfinite(step.change.location.y))
            return touchScriptError(name, number, "times and places are finite, times not negative");
        if (!script.m_steps.empty() && step.time < script.m_steps.back().time)
            return touchScriptError(name, number, "steps go back in time");
        if (script.m_steps.size() >= kMaxSteps)
            return touchScriptError(name, number, "too many steps");
        script.m_steps.push_back(step);
    }
    return script;
}

Expected<TouchScript> TouchScript::readFile(const std::string& path)
{
    auto text = platform::readFile(path, 16 * 1024 * 1024);
    if (!text)
        return touchScriptError(path, 0, "cannot be read");
    return parse(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), path);
}

size_t TouchScript::playUntil(double time, Window& window)
{
    size_t played = 0;
    while (m_next < m_steps.size() && m_steps[m_next].time <= time) {
        double moment = m_steps[m_next].time;
        std::vector<Window::FingerChange> changes;
        while (m_next < m_steps.size() && m_steps[m_next].time == moment)
            changes.push_back(m_steps[m_next++].change);
        played += changes.size();
        window.handleFingers(changes, moment);
    }
    return played;
}

} // namespace platform
