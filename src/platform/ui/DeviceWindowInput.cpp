/*
 * Sorts a batch of device events in one pass: keys, alerts and typing are played through
 * TouchScript at once, while touches are collected and reach the window after the loop. In a mixed
 * batch the keys therefore act before the touches, whatever their order.
 */
#include "platform/ui/DeviceWindowInput.h"

#include "platform/services/DeviceQueue.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/Window.h"

namespace platform {

void DeviceWindowInput::attach(DeviceQueue& device, Window& window)
{
    Weak<Window> weak(window);
    device.setTouchHandler([weak](std::span<const DeviceEvent> events) {
        // Held strongly for the whole batch, so a key that leads to the window's release cannot
        // destroy it before the touches are handed over.
        Ref<Window> target = weak.lock();
        if (!target || events.empty())
            return;
        std::vector<Window::FingerChange> changes;
        for (const DeviceEvent& event : events) {
            if (event.kind != DeviceEvent::Kind::Touch) {
                TouchScript::Step step;
                step.time = event.time;
                step.kind = event.kind == DeviceEvent::Kind::Key ? TouchScript::StepKind::Key
                    : event.kind == DeviceEvent::Kind::Alert     ? TouchScript::StepKind::Alert
                                                                 : TouchScript::StepKind::Type;
                step.text = event.text;
                TouchScript::playKeyOrAlert(step);
                continue;
            }
            Window::FingerChange change;
            change.finger = event.finger;
            change.location = Point { float(event.x), float(event.y) };
            // A verb other than down, move or up becomes a cancel.
            change.phase = event.verb == "down" ? TouchPhase::Began
                : event.verb == "move"          ? TouchPhase::Moved
                : event.verb == "up"            ? TouchPhase::Ended
                                                : TouchPhase::Cancelled;
            changes.push_back(change);
        }
        // One time stamps all the touches: that of the batch's first event, even if it was a key.
        if (!changes.empty())
            target->handleFingers(changes, events.front().time);
    });
}

} // namespace platform
