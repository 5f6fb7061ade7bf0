#pragma once

// The OpenGL ES 1 context the GL view and its renderers draw with. Headless it wraps
// a platform context (EGL, no window); a desktop window supplies its own context
// through callbacks, and shows each presented frame. Either way the renderer draws
// into framebuffer objects it owns, so the same frame can always be read back.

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

private:
    bool makeCurrent();

    Ref<platform::GLContext> m_context;
    WindowBackend m_window;
};
