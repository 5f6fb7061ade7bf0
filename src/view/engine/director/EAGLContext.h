#pragma once

// The OpenGL ES 1 context the GL view and its renderers draw with: a platform context,
// headless (EGL, no window) or a desktop window's (adopted by the platform, so that
// everything drawing off screen finds it current as headless). Either way the renderer
// draws into framebuffer objects it owns, so the same frame can always be read back; a
// window shows each frame the director presents by drawing it into the window's own
// surface on the GPU.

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
    // A window's context: how to make it current and how to show a frame
    // (framebuffer name and its size in pixels).
    struct WindowBackend {
        std::function<bool()> makeCurrent;
        std::function<void(uint32_t framebuffer, uint32_t width, uint32_t height)> present;
    };

    // Creation
    static platform::Expected<Ref<EAGLContext>> headlessContext();
    explicit EAGLContext(Ref<platform::GLContext> context);
    explicit EAGLContext(WindowBackend backend);
    // The context of a desktop window, which must outlive it: each presented frame of
    // the current director is shown over the whole window.
    static Ref<EAGLContext> windowContext(platform::WindowSurface& surface);
    // Draws the current director's last frame (its frame view's picture, turned as the
    // player sees it) into the window's surface, without presenting it; false when no
    // director draws frames (nothing drawn).
    static bool drawDirectorFrame(platform::WindowSurface& surface);
    ~EAGLContext() override;

    // The calling thread's current context (none until one was made current).
    static EAGLContext* currentContext();
    static bool setCurrentContext(EAGLContext* context);

    // Gives the bound renderbuffer storage for a drawable of this size and format.
    bool renderbufferStorage_fromDrawable(uint32_t format, uint32_t width, uint32_t height);
    // Shows the frame of `framebuffer` (headless: it just stays there to be read).
    bool presentRenderbuffer(uint32_t framebuffer, uint32_t width, uint32_t height);

    platform::GLContext* platformContext() const { return m_context.get(); }
    // No window shows its frames.
    bool isHeadless() const { return !m_window.present; }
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
