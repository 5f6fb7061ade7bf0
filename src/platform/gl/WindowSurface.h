#pragma once

// A desktop window with an OpenGL ES 1 context (SDL2): what the interactive programs
// draw into. Opening it makes the context current, known to the platform as a
// GLContext of its own (GLContext::current() is the window's, so whatever draws off
// screen works as headless), and pins the capabilities it offers for the engine;
// closing it unpins them. SDL stays inside the .cpp: callers see plain events.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/gl/GLImage.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class GLContext;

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
    // "window 960 x 640 (SDL video driver x11, GLX, <renderer>)": how the context was made
    std::string description() const;

    // The window's context as the platform knows it (current after opening).
    GLContext& context() const { return *m_context; }
    bool makeCurrent();
    // How a framebuffer's picture is held against the window: upright, or turned as a
    // portrait GL view holds a landscape screen (the device's orientation: home button
    // on the left or on the right), or upside down.
    enum class FrameTurn { Upright, LandscapeLeft, LandscapeRight, UpsideDown };
    // Draws the picture of `framebuffer` (`width` x `height` pixels, of the current
    // context) over the whole window, turned upright, into the window's own surface:
    // copied on the GPU, never through memory. The window's framebuffer is left bound.
    void drawFramebuffer(uint32_t framebuffer, uint32_t width, uint32_t height, FrameTurn turn);
    // The same from a texture the frame was drawn into (its picture `width` x `height`
    // texels from the origin of a texture `textureWidth` x `textureHeight`): no copy.
    void drawTexture(uint32_t texture, uint32_t width, uint32_t height, uint32_t textureWidth, uint32_t textureHeight,
        FrameTurn turn);
    // What the window shows now (its back buffer, rows from the top): read after drawing
    // and before swap().
    Expected<GLImage> readPixels();
    // Draws an image (rows from the top) over the whole window into the bound
    // framebuffer, which the caller makes the window's own. Blending and the depth test
    // are left off; the viewport is the window's. Images over 1024 pixels a side are
    // not drawn.
    void drawImage(const GLImage& image);
    static bool canDrawImage(const GLImage& image);
    void swap();
    // Whether the window's surface still holds the picture shown after swap() (see
    // GLContext::keepsPictureAfterSwap): a frame may be drawn over it in part.
    bool keepsPictureAfterSwap() const;

    // Reads every waiting event of the window system.
    static void pollEvents(const std::function<void(const WindowEvent&)>& handle);
    // Queues a press of the mouse's left button (began, moved with the button held, or
    // ended) at window pixels, as the window system would: pollEvents reads it back.
    static bool postPress(WindowEvent::Kind kind, int x, int y);
    // How many times the window system has shown a window anew (uncovered, restored,
    // resized) so far, as pollEvents read it: what it shows then must be drawn whole.
    static uint64_t exposures();

private:
    WindowSurface() = default;
    // The window with its context made through GLX where that serves (X11), else none.
    static std::unique_ptr<WindowSurface> openThroughGLX(const Options& options);

    void* m_window = nullptr; // SDL_Window
    void* m_sdlContext = nullptr; // SDL_GLContext
    Ref<GLContext> m_context;
    int m_width = 0, m_height = 0;
    unsigned m_imageTexture = 0;
    unsigned m_frameTexture = 0;
    uint32_t m_frameTextureWidth = 0, m_frameTextureHeight = 0;
};

} // namespace platform
