#include "platform/gl/WindowSurface.h"

#include "platform/gl/GLCapabilities.h"
#include "support/ScopedEnvironment.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using platform::WindowEvent;
using platform::WindowSurface;

namespace {

TEST(WindowSurface, OpeningWithoutADisplayFailsWithAClearErrorAndPinsNothing)
{
    testsupport::ScopedEnvironment environment;
    environment.set("SDL_VIDEODRIVER", "x11");
    environment.unset("DISPLAY");
    platform::Expected<std::unique_ptr<WindowSurface>> surface
        = WindowSurface::open({ .title = "no display", .width = 64, .height = 64 });
    ASSERT_FALSE(surface);
    EXPECT_EQ(surface.error().domain, platform::WindowSurfaceErrorDomain);
    EXPECT_EQ(surface.error().code, platform::WindowSurfaceErrorNoVideo);
    EXPECT_EQ(surface.error().localizedDescription().rfind("no window: ", 0), 0u)
        << surface.error().localizedDescription();
    EXPECT_FALSE(platform::GLCapabilities::pinned());
    // The failed attempt leaves SDL shut down: a later one starts from scratch.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// The window system's events as the programs see them: the left button is the finger,
// and only typed text, return and backspace among the keys.
TEST(WindowSurface, EventsArriveAsTheFingerTheWheelAndTheKeyboardsKeys)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    auto push = [](SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); };
    auto button = [](Uint32 type, Uint8 which, Sint32 x, Sint32 y) {
        SDL_Event event {};
        event.type = type;
        event.button.button = which;
        event.button.x = x;
        event.button.y = y;
        return event;
    };
    auto motion = [](Uint32 state, Sint32 x, Sint32 y) {
        SDL_Event event {};
        event.type = SDL_MOUSEMOTION;
        event.motion.state = state;
        event.motion.x = x;
        event.motion.y = y;
        return event;
    };
    auto wheel = [](Sint32 y) {
        SDL_Event event {};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = y;
        return event;
    };
    auto key = [](Uint32 type, SDL_Keycode sym) {
        SDL_Event event {};
        event.type = type;
        event.key.keysym.sym = sym;
        return event;
    };
    SDL_Event text {};
    text.type = SDL_TEXTINPUT;
    std::strncpy(text.text.text, "Pipé", sizeof text.text.text - 1);
    SDL_Event quit {};
    quit.type = SDL_QUIT;

    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1)); // not the finger
    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
    push(motion(0, 11, 21)); // hovering: no button held
    push(motion(SDL_BUTTON_LMASK, 12, 22));
    push(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 13, 23));
    push(wheel(0));
    push(wheel(-2));
    push(text);
    push(key(SDL_KEYDOWN, SDLK_a));
    push(key(SDL_KEYUP, SDLK_RETURN));
    push(key(SDL_KEYDOWN, SDLK_RETURN));
    push(key(SDL_KEYDOWN, SDLK_KP_ENTER));
    push(key(SDL_KEYDOWN, SDLK_BACKSPACE));
    push(quit);

    std::vector<WindowEvent> events;
    WindowSurface::pollEvents([&](const WindowEvent& event) { events.push_back(event); });
    SDL_QuitSubSystem(SDL_INIT_EVENTS);

    using Kind = WindowEvent::Kind;
    struct Want {
        Kind kind;
        int x, y;
        float wheel;
        std::string text;
    };
    const std::vector<Want> expected {
        { Kind::PressBegan, 10, 20, 0, "" },
        { Kind::PressMoved, 12, 22, 0, "" },
        { Kind::PressEnded, 13, 23, 0, "" },
        { Kind::Wheel, 0, 0, -2, "" },
        { Kind::Text, 0, 0, 0, "Pipé" },
        { Kind::Return, 0, 0, 0, "" },
        { Kind::Return, 0, 0, 0, "" },
        { Kind::Backspace, 0, 0, 0, "" },
        { Kind::Quit, 0, 0, 0, "" },
    };
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].kind, expected[i].kind);
        EXPECT_EQ(events[i].x, expected[i].x);
        EXPECT_EQ(events[i].y, expected[i].y);
        EXPECT_EQ(events[i].wheel, expected[i].wheel);
        EXPECT_EQ(events[i].text, expected[i].text);
    }
}

} // namespace
