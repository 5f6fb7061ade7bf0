#include "platform/ui/DesktopWindowInput.h"

#include "platform/services/DeviceQueue.h"
#include "platform/ui/DesktopKeyboard.h"

namespace platform {

namespace {

// The finger the mouse stands for.
constexpr int64_t kMouseFinger = 1;

} // namespace

DesktopWindowInput::DesktopWindowInput(Window& window, int surfaceWidth, int surfaceHeight)
    : m_window(window)
    , m_pointsPerPixelX(surfaceWidth > 0 ? window.bounds().size.width / float(surfaceWidth) : 1)
    , m_pointsPerPixelY(surfaceHeight > 0 ? window.bounds().size.height / float(surfaceHeight) : 1)
{
}

Point DesktopWindowInput::pointOfPixel(int x, int y) const
{
    Rect b = m_window->bounds();
    return { b.origin.x + float(x) * m_pointsPerPixelX, b.origin.y + float(y) * m_pointsPerPixelY };
}

void DesktopWindowInput::pressPhoneButton(const std::string& button)
{
    // As on the phone: home resigns the game before it goes to the background, and
    // opening it again brings it to the foreground before it becomes active.
    std::vector<std::string> verbs;
    if (button == "background")
        verbs = { "resign", "background" };
    else if (button == "foreground")
        verbs = { "foreground", "activate" };
    else if (button == "memory-warning")
        verbs = { "memory-warning" };
    Ref<DeviceQueue> device = DeviceQueue::shared();
    for (const std::string& verb : verbs) {
        DeviceEvent event;
        event.kind = DeviceEvent::Kind::Lifecycle;
        event.verb = verb;
        device->postNow(std::move(event));
    }
}

bool DesktopWindowInput::sendEvent(const WindowEvent& event, double timestamp)
{
    Ref<Window> window = m_window;
    switch (event.kind) {
    case WindowEvent::Kind::PressBegan:
        if (m_pressed) // a press we never heard end: the old touch ends where it is
            window->handleFingers(
                { { kMouseFinger, TouchPhase::Cancelled, pointOfPixel(event.x, event.y) } }, timestamp);
        m_pressed = true;
        window->handleFingers({ { kMouseFinger, TouchPhase::Began, pointOfPixel(event.x, event.y) } }, timestamp);
        return true;
    case WindowEvent::Kind::PressMoved:
        if (m_pressed)
            window->handleFingers({ { kMouseFinger, TouchPhase::Moved, pointOfPixel(event.x, event.y) } }, timestamp);
        return true;
    case WindowEvent::Kind::PressEnded:
        if (m_pressed)
            window->handleFingers({ { kMouseFinger, TouchPhase::Ended, pointOfPixel(event.x, event.y) } }, timestamp);
        m_pressed = false;
        return true;
    case WindowEvent::Kind::PhoneButton:
        pressPhoneButton(event.text);
        return true;
    default:
        return sendDesktopKeyEventToKeyboard(event);
    }
}

} // namespace platform
