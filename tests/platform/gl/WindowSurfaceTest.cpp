#include "platform/gl/WindowSurface.h"

#include "platform/gl/GL.h"
#include "platform/gl/GLCapabilities.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLFramebuffer.h"
#include "support/ScopedEnvironment.h"
#include "support/VirtualXDisplay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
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

// SDL's offscreen video driver gives a real window and GLES context without a display.
TEST(WindowSurface, AnOffscreenWindowPinsItsCapabilitiesDrawsAnImageUprightAndUnpinsOnClose)
{
    testsupport::ScopedEnvironment environment("SDL_VIDEODRIVER", "offscreen");
    platform::Expected<std::unique_ptr<WindowSurface>> surface
        = WindowSurface::open({ .title = "offscreen", .width = 32, .height = 16 });
    if (!surface)
        GTEST_SKIP() << "no offscreen GLES window here: " << surface.error().localizedDescription();
    std::optional<platform::GLCapabilities> pinned = platform::GLCapabilities::pinned();
    ASSERT_TRUE(pinned);
    EXPECT_GT(pinned->maxTextureSize, 0);
    EXPECT_FALSE(pinned->renderer.empty());
    EXPECT_NE((*surface)->description().find("window 32 x 16 (SDL video driver offscreen, "), std::string::npos);
    ASSERT_TRUE((*surface)->makeCurrent());

    // Red top half, blue bottom half, pixel for pixel: the image's first row is the window's top.
    platform::GLImage image { 32, 16, {} };
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            image.rgba.insert(image.rgba.end(), { uint8_t(y < 8 ? 255 : 0), 0, uint8_t(y < 8 ? 0 : 255), 255 });
    ASSERT_TRUE(WindowSurface::canDrawImage(image));
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    (*surface)->drawImage(image);
    uint8_t top[4] = {}, bottom[4] = {};
    glReadPixels(16, 15, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top); // GL rows run from the bottom
    glReadPixels(16, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom);
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 50);
    EXPECT_GT(bottom[2], 200);
    EXPECT_LT(bottom[0], 50);
    (*surface)->swap();

    // Too large for the window's texture, or short of bytes: refused, nothing drawn.
    EXPECT_FALSE(WindowSurface::canDrawImage({ 1025, 4, std::vector<uint8_t>(1025 * 4 * 4) }));
    EXPECT_FALSE(WindowSurface::canDrawImage({ 4, 4, std::vector<uint8_t>(4 * 4 * 4 - 1) }));
    glClear(GL_COLOR_BUFFER_BIT);
    (*surface)->drawImage({ 4, 4, std::vector<uint8_t>(3) });
    uint8_t cleared[4] = {};
    glReadPixels(16, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, cleared);
    EXPECT_EQ(cleared[1], 255);

    surface = platform::Expected<std::unique_ptr<WindowSurface>>(std::unique_ptr<WindowSurface>());
    EXPECT_FALSE(platform::GLCapabilities::pinned());
}

// SDL's offscreen driver opens the same EGL device display the headless contexts use, and
// ends it when its window closes: a headless context made afterwards still gets one.
TEST(WindowSurface, AClosedOffscreenWindowLeavesTheHeadlessDeviceDisplayUsable)
{
    auto before = platform::GLContext::createHeadless(8, 8, platform::GLContext::DisplayKind::DevicePbuffer);
    if (!before)
        GTEST_SKIP() << "no EGL device display here: " << before.error().localizedDescription();
    before = platform::Expected<Ref<platform::GLContext>>(Ref<platform::GLContext>());
    {
        testsupport::ScopedEnvironment environment("SDL_VIDEODRIVER", "offscreen");
        platform::Expected<std::unique_ptr<WindowSurface>> surface
            = WindowSurface::open({ .title = "offscreen", .width = 16, .height = 16 });
        if (!surface)
            GTEST_SKIP() << "no offscreen GLES window here: " << surface.error().localizedDescription();
    }
    auto after = platform::GLContext::createHeadless(8, 8, platform::GLContext::DisplayKind::DevicePbuffer);
    ASSERT_TRUE(after) << after.error().localizedDescription();
    ASSERT_TRUE((*after)->makeCurrent());
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t pixel[4] = {};
    glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
}

class WindowSurfaceContext : public ::testing::TestWithParam<const char*> { };

INSTANTIATE_TEST_SUITE_P(Drivers, WindowSurfaceContext, ::testing::Values("offscreen", "x11"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The window's context is the platform's current one (what draws off screen finds it as
// headless does; a loader context can share its textures), and a framebuffer's picture
// reaches the window's own surface turned upright, read back as the window shows it:
// with SDL's offscreen driver through SDL's EGL context, on an X display through a
// context made with GLX (whose present goes through shared memory). Both keep the
// picture across a swap.
TEST_P(WindowSurfaceContext, TheWindowsContextIsThePlatformsAndFramebuffersShowUprightInIt)
{
    const std::string driver = GetParam();
    testsupport::ScopedEnvironment environment("SDL_VIDEODRIVER", driver);
    std::optional<testsupport::VirtualXDisplay> display;
    if (driver == "x11") {
        display.emplace();
        if (display->name().empty())
            GTEST_SKIP() << "no Xvfb here";
        environment.set("DISPLAY", display->name());
    }
    platform::Expected<std::unique_ptr<WindowSurface>> surface
        = WindowSurface::open({ .title = driver, .width = 30, .height = 20, .stencilBits = 8 });
    if (!surface && driver == "offscreen")
        GTEST_SKIP() << "no offscreen GLES window here: " << surface.error().localizedDescription();
    ASSERT_TRUE(surface) << surface.error().localizedDescription();
    EXPECT_NE((*surface)->description().find(driver + (driver == "x11" ? ", GLX, " : ", EGL, ")), std::string::npos)
        << (*surface)->description();
    platform::GLContext& context = (*surface)->context();
    ASSERT_EQ(platform::GLContext::current(), &context);
    EXPECT_TRUE(context.isWindow());
    EXPECT_EQ(context.framebuffer(), 0u);
    EXPECT_EQ(context.width(), 30u);
    {
        platform::Expected<Ref<platform::GLContext>> loader = platform::GLContext::createSharing(context);
        ASSERT_TRUE(loader) << loader.error().localizedDescription();
        EXPECT_TRUE((*loader)->isSharing());
        platform::GLContext::clearCurrent();
    }
    ASSERT_TRUE((*surface)->makeCurrent());
    EXPECT_EQ(platform::GLContext::current(), &context);

    const platform::GLFramebufferFunctions& gl = platform::glFramebufferFunctions();
    ASSERT_TRUE(gl.hasRenderbufferTargets());

    using Turn = WindowSurface::FrameTurn;
    using platform::GLPixel;
    const GLPixel red { 255, 0, 0, 255 }, green { 0, 255, 0, 255 }, blue { 0, 0, 255, 255 },
        white { 255, 255, 255, 255 };
    struct Case {
        Turn turn;
        GLPixel topLeft, bottomRight; // as the window shows them
    };
    // The framebuffer's quarters, GL's way up: red bottom left, green bottom right, blue
    // top left, white top right. Held turned as a portrait GL view holds the landscape
    // screen, it is 20 x 30.
    const std::vector<Case> cases {
        { Turn::Upright, blue, green },
        { Turn::LandscapeLeft, white, red },
        { Turn::LandscapeRight, red, white },
        { Turn::UpsideDown, green, blue },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(int(test.turn));
        bool turned = test.turn == Turn::LandscapeLeft || test.turn == Turn::LandscapeRight;
        const GLsizei width = turned ? 20 : 30, height = turned ? 30 : 20;
        GLuint framebuffer = 0, colour = 0;
        gl.genFramebuffers(1, &framebuffer);
        gl.bindFramebuffer(GL_FRAMEBUFFER_OES, framebuffer);
        gl.genRenderbuffers(1, &colour);
        gl.bindRenderbuffer(GL_RENDERBUFFER_OES, colour);
        gl.renderbufferStorage(GL_RENDERBUFFER_OES, GL_RGBA8_OES, width, height);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, colour);
        glEnable(GL_SCISSOR_TEST);
        const struct {
            GLint x, y;
            GLPixel colour;
        } quarters[]
            = { { 0, 0, red }, { width / 2, 0, green }, { 0, height / 2, blue }, { width / 2, height / 2, white } };
        for (const auto& quarter : quarters) {
            glScissor(quarter.x, quarter.y, width / 2, height / 2);
            glClearColor(quarter.colour.r / 255.0f, quarter.colour.g / 255.0f, quarter.colour.b / 255.0f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);

        (*surface)->drawFramebuffer(framebuffer, uint32_t(width), uint32_t(height), test.turn);
        platform::Expected<platform::GLImage> shown = (*surface)->readPixels();
        ASSERT_TRUE(shown) << shown.error().localizedDescription();
        ASSERT_EQ(shown->width, 30u);
        ASSERT_EQ(shown->height, 20u);
        EXPECT_EQ(shown->pixelAt(1, 1), test.topLeft);
        EXPECT_EQ(shown->pixelAt(28, 18), test.bottomRight);
        gl.deleteRenderbuffers(1, &colour);
        gl.deleteFramebuffers(1, &framebuffer);
    }
    // Both keep the picture across a swap (a pixel buffer; GLX's copying swap), so the
    // director may draw the next frame over it only where it changed.
    platform::Expected<platform::GLImage> before = (*surface)->readPixels();
    ASSERT_TRUE(before) << before.error().localizedDescription();
    (*surface)->swap();
    EXPECT_TRUE((*surface)->keepsPictureAfterSwap());
    platform::Expected<platform::GLImage> after = (*surface)->readPixels();
    ASSERT_TRUE(after) << after.error().localizedDescription();
    EXPECT_EQ(after->rgba, before->rgba) << "the picture is gone after the swap";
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
