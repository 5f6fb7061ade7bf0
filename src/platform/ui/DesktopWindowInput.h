#pragma once

// A desktop window's input for the view tree, the same for qv-ui's window, the game's
// and qv-worldview's: the mouse, while pressed, is one finger on the window of views
// (its pixels turned into the window's points by the surface's size, whatever the
// scale), and typed text and keys go to the keyboard stand-in. The window's hit
// testing, gesture recognisers and the GL view's touch dispatcher take it from there.
// The phone's buttons (home, opening the game again, a memory warning) become the
// device's lifecycle events, delivered like a run script's.

#include "platform/gl/WindowSurface.h"
#include "platform/ui/Window.h"

#include <string>

namespace platform {

class DesktopWindowInput {
public:
    // `surfaceWidth` x `surfaceHeight` pixels show the whole of `window`'s bounds.
    DesktopWindowInput(Window& window, int surfaceWidth, int surfaceHeight);

    // Sends one event on; false for the events it does not take (quit, the wheel),
    // which the caller handles.
    bool sendEvent(const WindowEvent& event, double timestamp);
    // Window pixels to the window's points.
    Point pointOfPixel(int x, int y) const;
    bool isPressed() const { return m_pressed; }

private:
    static void pressPhoneButton(const std::string& button);

    Ref<Window> m_window;
    float m_pointsPerPixelX;
    float m_pointsPerPixelY;
    bool m_pressed = false;
};

} // namespace platform
