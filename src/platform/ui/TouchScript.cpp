#include "platform/ui/TouchScript.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Keyboard.h"

#include <cmath>
#include <cstdio>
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
        if (!(words >> phase))
            return touchScriptError(name, number, "expected: seconds phase finger x y");
        if (phase == "type" || phase == "key" || phase == "alert") {
            std::string rest;
            std::getline(words, rest);
            size_t first = rest.find_first_not_of(" \t");
            size_t last = rest.find_last_not_of(" \t\r");
            rest = first == std::string::npos ? std::string() : rest.substr(first, last - first + 1);
            step.kind = phase == "type" ? StepKind::Type : phase == "key" ? StepKind::Key : StepKind::Alert;
            if (rest.empty())
                return touchScriptError(name, number, "\"" + phase + "\" needs its text");
            if (step.kind == StepKind::Key && rest != "return" && rest != "backspace")
                return touchScriptError(name, number, "a key is \"return\" or \"backspace\"");
            if (!std::isfinite(step.time) || step.time < 0)
                return touchScriptError(name, number, "times are finite and not negative");
            if (!script.m_steps.empty() && step.time < script.m_steps.back().time)
                return touchScriptError(name, number, "steps go back in time");
            if (script.m_steps.size() >= kMaxSteps)
                return touchScriptError(name, number, "too many steps");
            step.text = std::move(rest);
            script.m_steps.push_back(std::move(step));
            continue;
        }
        if (!(words >> step.change.finger >> step.change.location.x >> step.change.location.y))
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

void TouchScript::playKeyOrAlert(const Step& step)
{
    bool done = false;
    switch (step.kind) {
    case StepKind::Type:
        done = Keyboard::typeText(step.text);
        break;
    case StepKind::Key:
        done = step.text == "return" ? Keyboard::pressReturn() : Keyboard::pressBackspace();
        break;
    case StepKind::Alert:
        if (Ref<AlertView> alert = AlertView::frontAlert())
            done = alert->pressButtonWithTitle(step.text);
        break;
    case StepKind::Finger:
        break;
    }
    if (!done)
        log(LogLevel::Info, "TouchScript",
            stringWithFormat("at %.3f s nothing took \"%@\"; skipped", step.time, step.text));
}

size_t TouchScript::playUntil(double time, Window& window)
{
    size_t played = 0;
    while (m_next < m_steps.size() && m_steps[m_next].time <= time) {
        const Step& step = m_steps[m_next];
        if (step.kind != StepKind::Finger) {
            ++m_next;
            ++played;
            playKeyOrAlert(step);
            continue;
        }
        double moment = step.time;
        std::vector<Window::FingerChange> changes;
        while (m_next < m_steps.size() && m_steps[m_next].time == moment && m_steps[m_next].kind == StepKind::Finger)
            changes.push_back(m_steps[m_next++].change);
        played += changes.size();
        window.handleFingers(changes, moment);
    }
    return played;
}

} // namespace platform
