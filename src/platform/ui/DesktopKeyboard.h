#pragma once

// The desktop windows (qv-ui's and the game's) type with the desktop keyboard: typed
// text, return and backspace go to the keyboard stand-in, so whatever field is being
// edited takes them as it takes a script's keys.

#include "platform/gl/WindowSurface.h"
#include "platform/ui/Keyboard.h"

namespace platform {

// Sends a window event to the keyboard stand-in. True when the event is one the
// keyboard takes (typed text, return, backspace), whether or not a field was being
// edited; false for every other event, which the window handles itself.
inline bool sendDesktopKeyEventToKeyboard(const WindowEvent& event)
{
    switch (event.kind) {
    case WindowEvent::Kind::Text:
        Keyboard::typeText(event.text);
        return true;
    case WindowEvent::Kind::Return:
        Keyboard::pressReturn();
        return true;
    case WindowEvent::Kind::Backspace:
        Keyboard::pressBackspace();
        return true;
    default:
        return false;
    }
}

} // namespace platform
