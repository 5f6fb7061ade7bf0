#pragma once

// A desktop window with an OpenGL ES 1 context (SDL2): what the interactive programs
// draw into. Opening it makes the context current and pins the capabilities it
// offers for the engine (the probe reads only our own EGL contexts); closing it
// unpins them. SDL stays inside the .cpp: callers see plain events.

#include "platform/foundation/Error.h"
#include "platform/gl/GLImage.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

// One event read from the window. The mouse's left button is the finger; positions are
// window pixels from the top left.
struct WindowEvent {
    enum class Kind { Quit, PressBegan, PressMoved, PressEnded, Wheel, Text, Return, Backspace, PhoneButton };
    Kind kind = Kind::Quit;
    int x = 0, y = 0;
    float wheel = 0; // Wheel: the notches turned, positive away from the user
    std::string text; // Text: the typed UTF-8 text; PhoneButton: "background", "foreground" or "memory-warning"
};

inline constexpr const char* WindowSurfaceErrorDomain = "WindowSurfaceErrorDomain";
enum WindowSurfaceError : int64_t { WindowSurfaceErrorNoVideo = 1, WindowSurfaceErrorNoContext = 2 };

class WindowSurface {
public:
    struct Options {
        std::string title;
        int width = 0, height = 0; // pixels
        int stencilBits = 0;
        // False leaves the swap interval as the driver has it; true swaps without waiting
        // for the screen, for programs whose own display link paces the frames.
        bool unpacedSwaps = false;
    };

    // The window, shown, its context current and its capabilities pinned; or an error
    // saying why not ("no window: ..." without a display, "no OpenGL ES 1 window: ...").
    static Expected<std::unique_ptr<WindowSurface>> open(const Options& options);
    ~WindowSurface();
    WindowSurface(const WindowSurface&) = delete;
    WindowSurface& operator=(const WindowSurface&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    // "window 960 x 640 (SDL video driver x11, <renderer>)"
    std::string description() const;

    bool makeCurrent();
    // Draws an image (rows from the top) over the whole window into the bound
    // framebuffer, which the caller makes the window's own. Blending and the depth test
    // are left off; the viewport is the window's. Images over 1024 pixels a side are
    // not drawn.
    void drawImage(const GLImage& image);
    static bool canDrawImage(const GLImage& image);
    void swap();

    // Reads every waiting event of the window system.
    static void pollEvents(const std::function<void(const WindowEvent&)>& handle);

private:
    WindowSurface() = default;

    void* m_window = nullptr; // SDL_Window
    void* m_context = nullptr; // SDL_GLContext
    int m_width = 0, m_height = 0;
    unsigned m_imageTexture = 0;
};

} // namespace platform
