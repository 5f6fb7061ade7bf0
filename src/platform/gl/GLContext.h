#pragma once

// An OpenGL ES 1.1 context on Mesa through EGL, headless: a surfaceless display
// (or a device or default display with a pbuffer when surfaceless is missing)
// drawing into a framebuffer object of the requested size with colour, depth and
// (where the driver packs them) stencil. A desktop window's context (made by the window
// system library, EGL underneath) is adopted as one of ours too, drawing into the
// window's own surface: whatever draws off screen finds it current the same way.
// A context belongs to the thread that made it and is current there after
// creation; a thread has at most one current context.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/gl/GLCapabilities.h"
#include "platform/gl/GLImage.h"

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace platform {

class GLXWindowContext;

inline constexpr const char* GLContextErrorDomain = "GLContextErrorDomain";
enum GLContextError : int64_t {
    GLContextErrorNoDisplay = 1,
    GLContextErrorNoConfig = 2,
    GLContextErrorContextFailed = 3,
    GLContextErrorMakeCurrentFailed = 4,
    GLContextErrorFramebufferIncomplete = 5, // userInfo "status": the GL status code
    GLContextErrorReadFailed = 6,
};

class GLContext : public Object {
public:
    // The display kinds tried in order; $QUILLVALE_GL_DISPLAY ("surfaceless", "device"
    // or "default") selects one.
    // A window's adopted context is of its own kind, never chosen by that variable.
    enum class DisplayKind { Surfaceless, DevicePbuffer, DefaultPbuffer, Window };

    // Creation (makes the new context current on this thread)
    static Expected<Ref<GLContext>> createHeadless(uint32_t width, uint32_t height);
    static Expected<Ref<GLContext>> createHeadless(uint32_t width, uint32_t height, DisplayKind kind);
    // A context sharing textures (and other GL objects but framebuffers) with `share`,
    // for a loader thread: no framebuffer or size of its own, on the same display.
    // Current on the calling thread after creation, like every new context.
    static Expected<Ref<GLContext>> createSharing(GLContext& share);
    // The calling thread's current EGL context and its window surface (`width` x
    // `height` pixels), made by a window: it becomes this thread's current context. Its
    // framebuffer is the window's own (0); it is neither destroyed nor its surface
    // released here: the window keeps them and must outlive this object.
    static Expected<Ref<GLContext>> adoptCurrentWindowContext(uint32_t width, uint32_t height);
    // The same for a window's context made through GLX (attached to its window): this
    // object owns it from now on; the window must outlive it.
    static Expected<Ref<GLContext>> adoptWindowContext(
        std::unique_ptr<GLXWindowContext> window, uint32_t width, uint32_t height);
    ~GLContext() override;

    // Current context
    // The calling thread's current context, or null.
    static GLContext* current();
    // Only on the thread that made the context; binds its framebuffer too.
    Expected<void> makeCurrent();
    bool isCurrent() const { return current() == this; }
    // Leaves the calling thread without a current context.
    static void clearCurrent();
    // Hands the context to the calling thread. The caller guarantees it is current on
    // no other thread (a loader context passes between threads under a lock).
    void adoptOnCurrentThread() { m_owner = std::this_thread::get_id(); }
    // Whether the context shares textures with another (made by createSharing, or shared by one).
    bool isSharing() const { return m_sharing; }

    // Surface
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    DisplayKind displayKind() const { return m_kind; }
    // The framebuffer object the frame is drawn into (bound by makeCurrent; 0 for a
    // window, whose surface is the frame).
    uint32_t framebuffer() const { return m_framebuffer; }
    void bindFramebuffer();
    // A window's own context (not a loader context sharing with one).
    bool isWindow() const { return m_drawsIntoWindow; }
    // Shows what was drawn into a window's surface (nothing for a headless context).
    void swapBuffers();
    // A window's surface that still holds the picture shown after a swap, as EGL promises
    // it for a surface asked to preserve it or for a pixel buffer (SDL's offscreen window):
    // a frame may then be drawn over it in part. GLX promises nothing.
    bool keepsPictureAfterSwap() const { return m_keepsPictureAfterSwap; }
    const GLCapabilities& capabilities() const { return m_capabilities; }

    // Read-back (makes the context current); an incomplete framebuffer is an error. A
    // window's is its back buffer: read it after drawing and before swapBuffers.
    Expected<GLImage> readPixels();
    Expected<void> writePNG(const std::string& path);

    std::string description() const override;

    struct Native;
    GLContext(std::unique_ptr<Native> native, uint32_t width, uint32_t height, DisplayKind kind);

private:
    static void releaseNativeCurrent(const Native& native);
    // Our record of a window's context its owner has just made current.
    static Expected<Ref<GLContext>> adoptCurrentWindow(std::unique_ptr<Native> native, uint32_t width, uint32_t height);
    Expected<void> createFramebuffer();
    Expected<void> checkFramebuffer();

    std::unique_ptr<Native> m_native;
    uint32_t m_width;
    uint32_t m_height;
    DisplayKind m_kind;
    std::thread::id m_owner;
    bool m_sharing = false;
    bool m_drawsIntoWindow = false;
    bool m_keepsPictureAfterSwap = false;
    uint32_t m_framebuffer = 0;
    uint32_t m_colorRenderbuffer = 0;
    uint32_t m_depthRenderbuffer = 0;
    GLCapabilities m_capabilities;
};

// A headless context made on another thread while the calling thread goes on: the
// driver's loading takes a good part of a second, which a launch spends on its other
// work meanwhile. The context passes to the thread that started it the first time that
// thread needs one: when it calls `take()`, or asks for its current context
// (`GLContext::current()`) while it has none. That thread keeps this object for as long
// as it uses the context.
class HeadlessGLContextInBackground {
public:
    HeadlessGLContextInBackground(uint32_t width, uint32_t height);
    ~HeadlessGLContextInBackground();
    HeadlessGLContextInBackground(const HeadlessGLContextInBackground&) = delete;
    HeadlessGLContextInBackground& operator=(const HeadlessGLContextInBackground&) = delete;

    // Waits for the context, or for what kept it from being made. On the first call it
    // becomes current on this thread (the starting one).
    Expected<Ref<GLContext>> take();

private:
    std::thread::id m_owner;
    std::future<Expected<Ref<GLContext>>> m_making;
    std::optional<Expected<Ref<GLContext>>> m_taken;
};

const char* describeDisplayKind(GLContext::DisplayKind kind);

} // namespace platform
