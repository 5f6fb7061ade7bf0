#pragma once
// A window's OpenGL ES 1 context made through GLX on an X11 display, where the driver
// offers ES contexts there (GLX_EXT_create_context_es_profile). SDL makes ES 1 contexts
// through EGL only, and Mesa's EGL presents a software-rendered frame to X by sending
// its pixels down the socket (about 2.4 MB a frame at 960 x 640), while its GLX hands
// them over in shared memory: a frame's present costs a fraction. The GL context
// (platform::GLContext) holds one of these instead of EGL handles; X11 stays inside
// the .cpp.
#include "platform/foundation/Error.h"

#include <memory>
#include <string>

namespace platform {

class GLXWindowContext {
public:
    // The display and a config for a window with the given stencil, when GLX offers
    // OpenGL ES 1 contexts on $DISPLAY; the X visual the window must be made with is
    // `visualId()`. An error says why not (the caller then goes through EGL).
    static Expected<std::unique_ptr<GLXWindowContext>> choose(int stencilBits);
    ~GLXWindowContext();
    GLXWindowContext(const GLXWindowContext&) = delete;
    GLXWindowContext& operator=(const GLXWindowContext&) = delete;

    unsigned long visualId() const;
    // Whether the back buffer still holds the last frame after a swap (a copying swap).
    bool keepsPictureAfterSwap() const;
    // The context for an SDL window on X11 made with visualId(), made current.
    Expected<void> attachToWindow(void* sdlWindow);
    // A context in this one's share group with a tiny pbuffer of its own (a loader
    // thread's), not yet current.
    Expected<std::unique_ptr<GLXWindowContext>> createSharing() const;

    bool makeCurrent();
    static void clearCurrent(const GLXWindowContext& any);
    void swap();
    // Asks the driver not to wait for the screen on a swap, where it can.
    void setUnpacedSwaps();

private:
    struct Handles;
    explicit GLXWindowContext(std::shared_ptr<Handles> display);
    std::shared_ptr<Handles> m_display; // shared by a window's context and its loaders'
    unsigned long m_drawable = 0;
    bool m_ownsDrawable = false;
    void* m_context = nullptr; // GLXContext
};

} // namespace platform
