// Compiled outside the unity batches: X11's headers define macros (None, Bool, Status,
// Success) that would meet other files' names.
#include "platform/gl/GLXWindowContext.h"

#include "platform/gl/GLContext.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <GL/glx.h>
#include <GL/glxext.h>
#include <X11/Xlib.h>

#include <atomic>
#include <string_view>

namespace platform {

namespace {

#ifndef GLX_CONTEXT_ES_PROFILE_BIT_EXT
#define GLX_CONTEXT_ES_PROFILE_BIT_EXT 0x00000004
#endif

Error glxError(GLContextError code, const std::string& message)
{
    return Error(GLContextErrorDomain, code, Value::dictionary({ { "NSLocalizedDescription", Value(message) } }));
}

// Whole words of a space-separated list are compared: a plain search would find
// GLX_ARB_create_context inside GLX_ARB_create_context_profile as well. A null list has no words.
bool hasWord(const char* list, std::string_view word)
{
    if (!list)
        return false;
    std::string_view words(list);
    for (size_t start = 0; start < words.size();) {
        size_t end = words.find(' ', start);
        if (end == std::string_view::npos)
            end = words.size();
        if (words.substr(start, end - start) == word)
            return true;
        start = end + 1;
    }
    return false;
}

// A failed GLX request is an X error, which Xlib's default handler answers by ending
// the process: while a context is made, errors are only noted.
std::atomic<int> s_xErrors { 0 };
// Xlib ignores what a handler returns, so the count is all that remains of the error.
int noteXError(Display*, XErrorEvent*)
{
    ++s_xErrors;
    return 0;
}

// Counts X errors for as long as it lives, then puts the previous handler back. The handler and
// the counter belong to the process, not to one display, so the count is meaningful for one such
// object at a time.
class NotedXErrors {
public:
    explicit NotedXErrors(Display* display)
        : m_display(display)
    {
        // Xlib buffers requests and their errors come back later: this round trip delivers those
        // of earlier requests to the old handler, before the count starts from zero.
        XSync(m_display, False);
        s_xErrors = 0;
        m_previous = XSetErrorHandler(noteXError);
    }
    ~NotedXErrors() { XSetErrorHandler(m_previous); }
    NotedXErrors(const NotedXErrors&) = delete;
    NotedXErrors& operator=(const NotedXErrors&) = delete;
    bool any()
    {
        // The same round trip again, so that errors of the requests sent since the constructor are
        // counted before the answer is given.
        XSync(m_display, False);
        return s_xErrors != 0;
    }

private:
    Display* m_display;
    int (*m_previous)(Display*, XErrorEvent*) = nullptr;
};

} // namespace

// What choose() found out, held by shared pointer: the X connection closes when the last context
// using it has gone.
struct GLXWindowContext::Handles {
    Display* display = nullptr;
    GLXFBConfig config = nullptr;
    unsigned long visualId = 0;
    bool swapCopies = false; // the config's swap copies the back buffer, which keeps its picture
    PFNGLXCREATECONTEXTATTRIBSARBPROC createContext = nullptr;

    Handles() = default;
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;
    ~Handles()
    {
        if (display)
            XCloseDisplay(display);
    }

    // Makes an OpenGL ES 1.1 context, in the share group of `share` unless that is null. Returns
    // null on failure, including the case where GLX gave a handle but the server reported an
    // error.
    GLXContext makeContext(GLXContext share) const
    {
        const int attributes[] = { GLX_CONTEXT_MAJOR_VERSION_ARB, 1, GLX_CONTEXT_MINOR_VERSION_ARB, 1,
            GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_ES_PROFILE_BIT_EXT, None };
        NotedXErrors errors(display);
        GLXContext context = createContext(display, config, share, True, attributes);
        // any() stands first so that its sync runs for a null context too; the late errors would
        // otherwise reach the restored handler.
        if (errors.any() && context) {
            glXDestroyContext(display, context);
            context = nullptr;
        }
        return context;
    }
};

GLXWindowContext::GLXWindowContext(std::shared_ptr<Handles> display)
    : m_display(std::move(display))
{
}

GLXWindowContext::~GLXWindowContext()
{
    Display* display = m_display->display;
    if (m_context) {
        // A context that is current is not really destroyed until it is released, so it is
        // released first. This looks at the calling thread alone. The null tests let a half-built
        // object from createSharing() pass through here.
        if (glXGetCurrentContext() == static_cast<GLXContext>(m_context))
            glXMakeContextCurrent(display, None, None, nullptr);
        glXDestroyContext(display, static_cast<GLXContext>(m_context));
    }
    // A window's drawable belongs to SDL and is left alone.
    if (m_ownsDrawable && m_drawable)
        glXDestroyPbuffer(display, m_drawable);
    // X keeps requests in order within one connection, and SDL has its own: waiting here makes
    // sure that the server is done with the context before SDL destroys the window.
    XSync(display, False);
}

// Opens a connection, checks the extensions, then picks a config and notes its visual. An early
// return drops the handles, which closes the connection again.
Expected<std::unique_ptr<GLXWindowContext>> GLXWindowContext::choose(int stencilBits)
{
    auto handles = std::make_shared<Handles>();
    handles->display = XOpenDisplay(nullptr);
    if (!handles->display)
        return glxError(GLContextErrorNoDisplay, "no X display");
    Display* display = handles->display;
    int screen = DefaultScreen(display);
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase))
        return glxError(GLContextErrorNoDisplay, "the X display has no GLX");
    const char* extensions = glXQueryExtensionsString(display, screen);
    // The extension string is asked before the function pointer, since glXGetProcAddressARB can
    // return an address for a function that the display does not support.
    if (!hasWord(extensions, "GLX_ARB_create_context") || !hasWord(extensions, "GLX_EXT_create_context_es_profile"))
        return glxError(GLContextErrorNoConfig, "GLX offers no OpenGL ES contexts here");
    handles->createContext = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (!handles->createContext)
        return glxError(GLContextErrorNoConfig, "no glXCreateContextAttribsARB");
    // The window's frame: RGBA8 with depth and the stencil asked for, double-buffered;
    // pbuffers too, for the loader threads' contexts.
    const int attributes[]
        = { GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT | GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
              GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR, GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
              GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, stencilBits > 0 ? stencilBits : 0, None };
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
    if (!configs || count < 1) {
        if (configs)
            XFree(configs);
        return glxError(GLContextErrorNoConfig, "no GLX config for an RGBA8 window");
    }
    // The first that the screen's own visual depth shows without a conversion, and of those
    // one whose swap copies the back buffer where the driver says so (GLX_OML_swap_method):
    // its picture is then still there after a swap, so a frame can be drawn over it in part.
    const bool namesSwapMethod = hasWord(extensions, "GLX_OML_swap_method");
    // The first config stands in when no visual has the screen's depth; swapCopies then stays
    // false.
    GLXFBConfig chosen = configs[0];
    bool chosenMatches = false;
    for (int i = 0; i < count; ++i) {
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i]);
        // Some configs have no visual at all, and a 32-bit one on a 24-bit screen is passed over.
        bool matches = visual && visual->depth == DefaultDepth(display, screen);
        if (visual)
            XFree(visual);
        if (!matches)
            continue;
        int swapMethod = 0;
        const bool copies = namesSwapMethod
            && glXGetFBConfigAttrib(display, configs[i], GLX_SWAP_METHOD_OML, &swapMethod) == Success
            && swapMethod == GLX_SWAP_COPY_OML;
        // If config 1 matches without a copying swap and config 3 matches with one, 1 is kept at
        // first, then 3 replaces it and the search ends.
        if (!chosenMatches) {
            chosen = configs[i];
            chosenMatches = true;
            handles->swapCopies = copies;
        }
        if (copies) {
            chosen = configs[i];
            handles->swapCopies = true;
            break;
        }
    }
    // This frees the array; the configs belong to the display, so `chosen` stays valid.
    XFree(configs);
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, chosen);
    if (!visual)
        return glxError(GLContextErrorNoConfig, "the GLX config has no X visual");
    handles->visualId = visual->visualid;
    XFree(visual);
    handles->config = chosen;
    return std::unique_ptr<GLXWindowContext>(new GLXWindowContext(std::move(handles)));
}

unsigned long GLXWindowContext::visualId() const
{
    return m_display->visualId;
}

bool GLXWindowContext::keepsPictureAfterSwap() const
{
    return m_display->swapCopies;
}

// The window has to be made with visualId(), as GLX refuses a drawable that does not fit the
// context's config. When makeCurrent() fails, the context stays in m_context for the destructor to
// free.
Expected<void> GLXWindowContext::attachToWindow(void* sdlWindow)
{
    SDL_SysWMinfo info;
    // SDL reads the version from the struct to see which layout the caller was built with, so it
    // is set before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) || info.subsystem != SDL_SYSWM_X11)
        return glxError(GLContextErrorNoDisplay, "the window is not an X11 window");
    const unsigned long window = info.info.x11.window;
    GLXContext context = m_display->makeContext(nullptr);
    if (!context)
        return glxError(GLContextErrorContextFailed, "GLX made no OpenGL ES 1 context");
    m_context = context;
    m_drawable = window;
    m_ownsDrawable = false;
    if (!makeCurrent())
        return glxError(GLContextErrorMakeCurrentFailed, "the GLX context does not take the window");
    return {};
}

// Call it after attachToWindow(): until then m_context is null and the new context would share
// with nothing. On a failure the destructor of `loader` frees what was made so far, the pbuffer
// included.
Expected<std::unique_ptr<GLXWindowContext>> GLXWindowContext::createSharing() const
{
    std::unique_ptr<GLXWindowContext> loader(new GLXWindowContext(m_display));
    const int attributes[] = { GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None };
    loader->m_drawable = glXCreatePbuffer(m_display->display, m_display->config, attributes);
    if (!loader->m_drawable)
        return glxError(GLContextErrorContextFailed, "GLX made no pbuffer");
    loader->m_ownsDrawable = true;
    loader->m_context = m_display->makeContext(static_cast<GLXContext>(m_context));
    if (!loader->m_context)
        return glxError(GLContextErrorContextFailed, "GLX made no OpenGL ES 1 context sharing the window's");
    return loader;
}

bool GLXWindowContext::makeCurrent()
{
    return glXMakeContextCurrent(m_display->display, m_drawable, m_drawable, static_cast<GLXContext>(m_context));
}

// Releases whatever context the calling thread has current; `any` lends its display for the call.
void GLXWindowContext::clearCurrent(const GLXWindowContext& any)
{
    glXMakeContextCurrent(any.m_display->display, None, None, nullptr);
}

void GLXWindowContext::swap()
{
    glXSwapBuffers(m_display->display, m_drawable);
}

// The swap interval belongs to the current context, so this has its effect after attachToWindow().
// The extension string is checked besides the pointer for the same reason as in choose().
void GLXWindowContext::setUnpacedSwaps()
{
    using SwapIntervalMESA = int (*)(unsigned);
    auto setInterval = reinterpret_cast<SwapIntervalMESA>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
    if (setInterval
        && hasWord(
            glXQueryExtensionsString(m_display->display, DefaultScreen(m_display->display)), "GLX_MESA_swap_control"))
        setInterval(0);
}

} // namespace platform
