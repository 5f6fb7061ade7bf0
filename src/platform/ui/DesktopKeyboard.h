#pragma once

// The desktop windows (qv-ui's and the game's, both SDL2 windows) type with the
// desktop keyboard: typed text, return and backspace go to the keyboard stand-in,
// so whatever field is being edited takes them as it takes a script's keys.
// Header only: the windows link SDL2, the view system does not.

#include "platform/ui/Keyboard.h"

#include <SDL.h>

namespace platform {

// Sends a desktop key event to the keyboard stand-in. True when the event is one the
// keyboard takes (typed text, return, backspace), whether or not a field was being
// edited; false for every other event, which the window handles itself.
inline bool sendDesktopKeyEventToKeyboard(const SDL_Event& event)
{
    if (event.type == SDL_TEXTINPUT) {
        Keyboard::typeText(event.text.text);
        return true;
    }
    if (event.type != SDL_KEYDOWN)
        return false;
    switch (event.key.keysym.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        Keyboard::pressReturn();
        return true;
    case SDLK_BACKSPACE:
        Keyboard::pressBackspace();
        return true;
    default:
        return false;
    }
}

} // namespace platform
