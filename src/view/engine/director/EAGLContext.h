#pragma once

// The OpenGL ES 1 context the GL view and its renderers draw with: a platform context,
// headless (EGL, no window) or a desktop window's (adopted by the platform, so that
// everything drawing off screen finds it current as headless). Headless, the renderer
// draws into framebuffer objects it owns and a presented frame stays there to be read
// back. In a window the director draws its frames straight into the window's own
// framebuffer and swaps it: no picture is copied on the way to the screen.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <functional>

namespace platform {
class GLContext;
class WindowSurface;
} // namespace platform

class EAGLContext : public platform::Object {
public:
    // A window's context: how to make it current, how to show what was drawn into the
    // window's framebuffer (framebuffer 0), and that framebuffer's size in pixels.
    struct WindowBackend {
        std::function<bool()> makeCurrent;
        std::function<void()> swap;
        uint32_t width = 0, height = 0;
        // The window's framebuffer still holds the picture shown after a swap.
        bool keepsPicture = false;
        // Counts the times the window was shown anew (its picture then lost).
        std::function<uint64_t()> exposures;
    };

    // Creation
    static platform::Expected<Ref<EAGLContext>> headlessContext();
    explicit EAGLContext(Ref<platform::GLContext> context);
    explicit EAGLContext(WindowBackend backend);
    // The context of a desktop window, which must outlive it: the director's frames are
    // drawn into the whole window.
    static Ref<EAGLContext> windowContext(platform::WindowSurface& surface);
    ~EAGLContext() override;

    // The calling thread's current context (none until one was made current).
    static EAGLContext* currentContext();
    static bool setCurrentContext(EAGLContext* context);

    // Gives the bound renderbuffer storage for a drawable of this size and format.
    bool renderbufferStorage_fromDrawable(uint32_t format, uint32_t width, uint32_t height);
    // Presents the frame of a renderer's framebuffer: it stays there to be read (a
    // window's frames are drawn into the window instead, see drawsIntoWindow).
    bool presentRenderbuffer(uint32_t framebuffer, uint32_t width, uint32_t height);

    platform::GLContext* platformContext() const { return m_context.get(); }
    // No window shows its frames.
    bool isHeadless() const { return !m_window.swap; }
    // Frames go into the window's framebuffer (0), of windowWidth x windowHeight pixels,
    // and are shown by swapWindow.
    bool drawsIntoWindow() const { return m_window.swap && m_showsFrames; }
    uint32_t windowWidth() const { return m_window.width; }
    uint32_t windowHeight() const { return m_window.height; }
    void swapWindow();
    // The window's framebuffer holds the last frame shown after swapWindow: the next one
    // may be drawn over it in part.
    bool keepsWindowPicture() const { return m_window.keepsPicture; }
    uint64_t windowExposures() const { return m_window.exposures ? m_window.exposures() : 0; }
    // A window's context that stops showing frames draws them as headless does (they
    // stay in the renderer's framebuffer): a benchmark compares the two in turns.
    void setShowsFrames(bool shows) { m_showsFrames = shows; }

private:
    bool makeCurrent();

    EAGLContext(Ref<platform::GLContext> context, WindowBackend backend);

    Ref<platform::GLContext> m_context;
    WindowBackend m_window;
    bool m_showsFrames = true;
};
