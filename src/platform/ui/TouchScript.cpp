/*
 * Turns the touch, key and alert lines of a run script into timed steps and plays them against a
 * window. parse builds the list in file order, and playUntil walks it with m_next, which only
 * moves forward, so no step is played twice. Finger steps go to the window in groups, while the
 * others go through playKeyOrAlert to the keyboard or the front alert.
 */
#include "platform/ui/TouchScript.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/RunScript.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Keyboard.h"

#include <cstdio>

namespace platform {

Expected<TouchScript> TouchScript::parse(std::string_view text, const std::string& name)
{
    // The device's run-script format, of which a touch script takes the window's lines.
    Expected<RunScript> parsed = RunScript::parse(text, name);
    if (!parsed)
        return parsed.error();
    TouchScript script;
    for (const DeviceEvent& event : parsed->events()) {
        Step step;
        step.time = event.time;
        switch (event.kind) {
        case DeviceEvent::Kind::Touch:
            step.kind = StepKind::Finger;
            step.change.finger = event.finger;
            step.change.location = Point { float(event.x), float(event.y) };
            // A verb other than down, move or up becomes Cancelled.
            step.change.phase = event.verb == "down" ? TouchPhase::Began
                : event.verb == "move"               ? TouchPhase::Moved
                : event.verb == "up"                 ? TouchPhase::Ended
                                                     : TouchPhase::Cancelled;
            break;
        case DeviceEvent::Kind::Type:
            step.kind = StepKind::Type;
            break;
        case DeviceEvent::Kind::Key:
            step.kind = StepKind::Key;
            break;
        case DeviceEvent::Kind::Alert:
            step.kind = StepKind::Alert;
            break;
        default:
            // One line of another kind fails the whole script; the steps gathered so far are
            // dropped.
            return Error(TouchScriptErrorDomain, 1,
                Value::dictionary({ { "file", name }, { "line", int64_t(event.line) },
                    { "NSLocalizedDescription",
                        stringWithFormat("touch script %@, line %d: \"%@\" is not a touch, key or alert", name,
                            int(event.line), event.verb) } }));
        }
        if (step.kind != StepKind::Finger)
            step.text = event.text;
        script.m_steps.push_back(std::move(step));
    }
    return script;
}

Expected<TouchScript> TouchScript::readFile(const std::string& path)
{
    auto text = platform::readFile(path, RunScript::kMaxFileBytes);
    if (!text)
        return Error(TouchScriptErrorDomain, 1,
            Value::dictionary({ { "file", path }, { "line", int64_t(0) },
                { "NSLocalizedDescription", stringWithFormat("touch script %@ cannot be read", path) } }));
    // The view borrows the bytes of text, which stay alive until parse returns.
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
    // Also reached when no alert is up or the front one did not take the title.
    if (!done)
        log(LogLevel::Info, LogGroup::TouchScript,
            stringWithFormat("at %.3f s nothing took \"%@\"; skipped", step.time, step.text));
}

size_t TouchScript::playUntil(double time, Window& window)
{
    size_t played = 0;
    while (m_next < m_steps.size() && m_steps[m_next].time <= time) {
        const Step& step = m_steps[m_next];
        if (step.kind != StepKind::Finger) {
            // Advanced before the step runs, so a nested playUntil set off by the key or alert
            // would not play it again.
            ++m_next;
            ++played;
            playKeyOrAlert(step);
            continue;
        }
        double moment = step.time;
        std::vector<Window::FingerChange> changes;
        // Groups neighbouring finger steps with exactly equal times; a key or alert step between
        // them splits the group. With two downs at 0.10 and a move at 0.15, playUntil(0.20) calls
        // handleFingers twice, with two changes and then one, and answers 3.
        while (m_next < m_steps.size() && m_steps[m_next].time == moment && m_steps[m_next].kind == StepKind::Finger)
            changes.push_back(m_steps[m_next++].change);
        played += changes.size();
        window.handleFingers(changes, moment);
    }
    return played;
}

} // namespace platform
