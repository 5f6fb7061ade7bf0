/*
 * Makes OpenGL ES contexts current on threads and gives them something to draw into, through EGL
 * or, for some windows, GLX. The creation functions fill a Native with handles, wrap it in a
 * GLContext, record that as the thread's current context and then probe its capabilities. A
 * thread-local pointer mirrors what the driver holds current, so switching, releasing and
 * destroying have to keep the two in step. Headless contexts draw into a framebuffer object built
 * right after the first makeCurrent, while adopted windows draw into framebuffer 0. A context made
 * in the background is released by its worker thread and re-owned by the starting thread before it
 * is used there.
 */
#include "platform/gl/GLContext.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Settings.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLFramebuffer.h"
#include "platform/gl/GLXWindowContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// One EGL display per kind for the whole process. It is never terminated: that
// would pull it from under every other context on it, and unloading the driver
// would hide its own allocations from the leak checker's suppressions.
std::mutex s_displayMutex;
// Indexed by the numeric value of DisplayKind, for the three kinds that can be opened. Window
// would be index 3, so it must be turned away before acquireDisplay, as createHeadless does.
// Guarded by s_displayMutex.
EGLDisplay s_displays[3] = { EGL_NO_DISPLAY, EGL_NO_DISPLAY, EGL_NO_DISPLAY };

// A plain pointer that keeps nothing alive: the destructor of the context it names clears it on
// this thread.
thread_local GLContext* t_currentContext = nullptr;
// The context being made for this thread in the background, taken when first needed.
thread_local HeadlessGLContextInBackground* t_pendingContext = nullptr;

// Entries of `extra` join the message in the error's user info; with the default null value there
// is only the message.
Error glError(GLContextError code, const std::string& message, Value extra = {})
{
    Value info = Value::dictionary({ { "NSLocalizedDescription", Value(message) } });
    if (!extra.isNull()) {
        for (const Value::Entry& entry : extra.dictionaryEntries())
            info.set(entry.key, entry.value);
    }
    return Error(GLContextErrorDomain, code, std::move(info));
}

// Has to run directly after the failing call, because eglGetError reports on the latest EGL call
// of this thread and resets the code as it is read.
std::string eglErrorText(const char* step)
{
    return stringWithFormat("%s failed (EGL error 0x%04X)", step, unsigned(eglGetError()));
}

// Looks for a whole word in a space-separated extension list. A plain substring search would find
// "GL_OES_depth24" inside a longer name such as "GL_OES_depth24_x"; here that hit ends in '_' and
// the search goes on from the next character. A null list, which a failed query gives, contains
// nothing.
bool hasToken(const char* list, const char* token)
{
    if (!list)
        return false;
    size_t length = std::strlen(token);
    for (const char* p = std::strstr(list, token); p; p = std::strstr(p + 1, token)) {
        // The order of the test matters: p[-1] is read only when p is past the start of the list.
        bool starts = p == list || p[-1] == ' ';
        bool ends = p[length] == ' ' || p[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

// Finds the display handle without initializing it; acquireDisplay does that. EGL_NO_DISPLAY
// stands for every reason a kind is unavailable, which lets createHeadless go on to the next one.
EGLDisplay openDisplay(GLContext::DisplayKind kind)
{
    // Asking without a display yields the client extensions, known before any display is opened.
    // An EGL that lacks them answers null, which hasToken takes as an empty list.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay
        = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    switch (kind) {
    case GLContext::DisplayKind::Surfaceless:
        if (!getPlatformDisplay || !hasToken(clientExtensions, "EGL_MESA_platform_surfaceless"))
            return EGL_NO_DISPLAY;
        return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    case GLContext::DisplayKind::DevicePbuffer: {
        auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
        if (!getPlatformDisplay || !queryDevices || !hasToken(clientExtensions, "EGL_EXT_platform_device"))
            return EGL_NO_DISPLAY;
        EGLDeviceEXT device;
        EGLint count = 0;
        // Room for one device is passed, so the first one the driver lists is used; a count of
        // zero means there is none, and `device` is then left unread.
        if (!queryDevices(1, &device, &count) || count < 1)
            return EGL_NO_DISPLAY;
        return getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
    }
    case GLContext::DisplayKind::DefaultPbuffer:
        return eglGetDisplay(EGL_DEFAULT_DISPLAY);
    case GLContext::DisplayKind::Window:
        break; // adopted, never opened here
    }
    return EGL_NO_DISPLAY;
}

// Opens and initializes a kind's display on first use and hands out the same handle afterwards.
// The lock covers the whole sequence, since contexts are also created on background threads and
// two of them could otherwise open the same kind at once.
EGLDisplay acquireDisplay(GLContext::DisplayKind kind)
{
    std::lock_guard lock(s_displayMutex);
    EGLDisplay& shared = s_displays[int(kind)];
    // EGL hands out one handle per display, so another user of the same one (SDL's offscreen
    // driver opens the device display too) can end it under us: begin it again then.
    if (shared != EGL_NO_DISPLAY && !eglQueryString(shared, EGL_VENDOR)) {
        EGLint major = 0, minor = 0;
        if (!eglInitialize(shared, &major, &minor))
            return EGL_NO_DISPLAY;
    }
    if (shared == EGL_NO_DISPLAY) {
        EGLDisplay display = openDisplay(kind);
        EGLint major = 0, minor = 0;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
            return EGL_NO_DISPLAY;
        // Stored only after eglInitialize succeeded, so a failed attempt leaves the slot empty and
        // a later call tries again.
        shared = display;
    }
    return shared;
}

// The display kind named by $QUILLVALE_GL_DISPLAY, if any.
std::optional<GLContext::DisplayKind> requestedKind()
{
    const std::optional<std::string> name = Settings::text("QUILLVALE_GL_DISPLAY");
    if (!name)
        return std::nullopt;
    for (auto kind : { GLContext::DisplayKind::Surfaceless, GLContext::DisplayKind::DevicePbuffer,
             GLContext::DisplayKind::DefaultPbuffer }) {
        // Compares with the same words describeDisplayKind puts in messages, so changing a word
        // there changes the accepted setting. "window" or an unknown word matches nothing here,
        // and createHeadless then tries the kinds in turn as if the setting were absent.
        if (*name == describeDisplayKind(kind))
            return kind;
    }
    return std::nullopt;
}

} // namespace

// The driver's side of a context. Either the EGL handles are filled in or `glx` is, and the
// methods of GLContext choose their API by testing `glx`.
struct GLContext::Native {
    GLContext::DisplayKind kind;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLConfig config = nullptr;
    bool owned = true; // false: a window's context and surface, released by the window
    // Instead of the EGL handles: a window's context made through GLX, or a loader's
    // sharing with one.
    std::unique_ptr<GLXWindowContext> glx;

    // With `glx` set the display stays EGL_NO_DISPLAY, so this body does nothing and the
    // unique_ptr releases the GLX context. An adopted EGL window context stops at `owned`. The
    // display itself is left open, being shared by the process.
    ~Native()
    {
        if (display == EGL_NO_DISPLAY || !owned)
            return;
        if (context != EGL_NO_CONTEXT)
            eglDestroyContext(display, context);
        if (surface != EGL_NO_SURFACE)
            eglDestroySurface(display, surface);
    }
};

namespace {

// The EGL context (in the share group of `share` unless that is EGL_NO_CONTEXT) and,
// on displays that need one, the pbuffer that gives it a surface.
Expected<void> createNativeContext(GLContext::Native& native, EGLContext share)
{
    // Client version 1 asks for the OpenGL ES 1.x API, matching the EGL_OPENGL_ES_BIT that
    // createHeadless requires of its config.
    const EGLint contextAttributes[] = { EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE };
    // The bound API is a per-thread setting that decides what eglCreateContext makes, so it is set
    // again here for callers such as createSharing that have not bound it.
    eglBindAPI(EGL_OPENGL_ES_API);
    // Handles go straight into `native`, so when a later step fails its destructor releases
    // whatever had been made by then.
    native.context = eglCreateContext(native.display, native.config, share, contextAttributes);
    if (native.context == EGL_NO_CONTEXT)
        return glError(GLContextErrorContextFailed, eglErrorText("eglCreateContext"));
    // A loader context beside a window's needs no surface where the display allows it
    // (the window's config may offer no pbuffers).
    bool surfaceless = native.kind == GLContext::DisplayKind::Surfaceless
        || (native.kind == GLContext::DisplayKind::Window
            && hasToken(eglQueryString(native.display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"));
    if (!surfaceless) {
        // The frame goes to our framebuffer object; the pbuffer only gives the context a surface.
        const EGLint surfaceAttributes[] = { EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE };
        native.surface = eglCreatePbufferSurface(native.display, native.config, surfaceAttributes);
        if (native.surface == EGL_NO_SURFACE)
            return glError(GLContextErrorContextFailed, eglErrorText("eglCreatePbufferSurface"));
    }
    return {};
}

} // namespace

// These words serve error texts and descriptions, and requestedKind matches the setting against
// them. The last return covers a value outside the enumeration.
const char* describeDisplayKind(GLContext::DisplayKind kind)
{
    switch (kind) {
    case GLContext::DisplayKind::Surfaceless:
        return "surfaceless";
    case GLContext::DisplayKind::DevicePbuffer:
        return "device";
    case GLContext::DisplayKind::DefaultPbuffer:
        return "default";
    case GLContext::DisplayKind::Window:
        return "window";
    }
    return "unknown";
}

// A kind named by the setting is used alone, with no fallback. Otherwise the kinds are tried in
// order and, if none has a usable display or config, the error of the first is returned: with all
// three missing, the caller reads about the surfaceless display and not the default one.
Expected<Ref<GLContext>> GLContext::createHeadless(uint32_t width, uint32_t height)
{
    if (auto kind = requestedKind())
        return createHeadless(width, height, *kind);
    Error first;
    for (auto kind : { DisplayKind::Surfaceless, DisplayKind::DevicePbuffer, DisplayKind::DefaultPbuffer }) {
        Expected<Ref<GLContext>> context = createHeadless(width, height, kind);
        // Only a missing display or config moves on; a framebuffer fault would repeat on every display.
        if (context
            || (context.error().code != GLContextErrorNoDisplay && context.error().code != GLContextErrorNoConfig))
            return context;
        if (first.domain.empty())
            first = context.error();
    }
    return first;
}

// Builds in a fixed order: display, config, native context, making it current, framebuffer,
// capabilities. The framebuffer and the probe both issue GL calls, so they must follow
// makeCurrent.
Expected<Ref<GLContext>> GLContext::createHeadless(uint32_t width, uint32_t height, DisplayKind kind)
{
    if (kind == DisplayKind::Window)
        return glError(GLContextErrorNoDisplay, "a window's context is adopted, not created headless");
    auto native = std::make_unique<Native>();
    native->kind = kind;
    native->display = acquireDisplay(kind);
    if (native->display == EGL_NO_DISPLAY)
        return glError(GLContextErrorNoDisplay, stringWithFormat("no EGL %s display", describeDisplayKind(kind)));

    // The surfaceless kind asks for surface type 0, a mask that rules out no config, and passes no
    // surface when made current; the display must therefore support surfaceless contexts, which is
    // checked before anything is created.
    bool pbuffer = kind != DisplayKind::Surfaceless;
    if (!pbuffer && !hasToken(eglQueryString(native->display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
        return glError(
            GLContextErrorNoConfig, "the surfaceless display cannot make a context current without a surface");
    eglBindAPI(EGL_OPENGL_ES_API);
    // clang-format off
    EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, pbuffer ? EGL_PBUFFER_BIT : 0,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 16, EGL_STENCIL_SIZE, 8,
        EGL_NONE,
    };
    // clang-format on
    EGLConfig config;
    EGLint configs = 0;
    if (!eglChooseConfig(native->display, configAttributes, &config, 1, &configs) || configs < 1) {
        // The frame goes to our own framebuffer object, which gets its stencil
        // separately: a config without one still serves.
        EGLint* attribute = configAttributes;
        // Steps by two so that only attribute names are compared, not their values. Six steps pass
        // the surface, renderable and four colour pairs; writing EGL_NONE over the depth name then
        // ends the list there, dropping both the depth and the stencil request.
        while (*attribute != EGL_DEPTH_SIZE)
            attribute += 2;
        attribute[0] = EGL_NONE;
        if (!eglChooseConfig(native->display, configAttributes, &config, 1, &configs) || configs < 1)
            return glError(GLContextErrorNoConfig, "no EGL config for OpenGL ES 1 with RGBA8");
    }
    native->config = config;
    if (Expected<void> made = createNativeContext(*native, EGL_NO_CONTEXT); !made)
        return made.error();

    // Noted before makeCurrent replaces the record, so that a failure below can put it back.
    Ref<GLContext> previous { t_currentContext };
    Ref<GLContext> context = makeRef<GLContext>(std::move(native), width, height, kind);
    Expected<void> ready = context->makeCurrent();
    if (ready)
        ready = context->createFramebuffer();
    if (!ready) {
        // A failed creation leaves the thread with the context it had.
        context = nullptr;
        if (previous)
            (void)previous->makeCurrent();
        return ready.error();
    }
    // The probe reads the context current on this thread, which at this point is the new one.
    context->m_capabilities = GLCapabilities::probe();
    return context;
}

// Uses the API of `share`: GLX makes its own partner context, while EGL reuses the display and
// config and passes the existing context as the share group. The new Native keeps `owned` true
// even beside an adopted window, so the loader's context is destroyed with its own object.
Expected<Ref<GLContext>> GLContext::createSharing(GLContext& share)
{
    auto native = std::make_unique<Native>();
    native->kind = share.m_kind;
    if (share.m_native->glx) {
        Expected<std::unique_ptr<GLXWindowContext>> made = share.m_native->glx->createSharing();
        if (!made)
            return made.error();
        native->glx = std::move(*made);
    } else {
        native->display = share.m_native->display;
        native->config = share.m_native->config;
        if (Expected<void> made = createNativeContext(*native, share.m_native->context); !made)
            return made.error();
    }

    Ref<GLContext> previous { t_currentContext };
    // With size 0 x 0, no framebuffer and no window flag, makeCurrent skips bindFramebuffer for
    // this context.
    Ref<GLContext> context = makeRef<GLContext>(std::move(native), 0, 0, share.m_kind);
    if (Expected<void> ready = context->makeCurrent(); !ready) {
        context = nullptr;
        if (previous)
            (void)previous->makeCurrent();
        return ready.error();
    }
    // Both sides are marked, since from now on either may see objects the other made. The mark on
    // `share` is not taken back when the new context goes away.
    context->m_sharing = true;
    share.m_sharing = true;
    context->m_capabilities = GLCapabilities::probe();
    return context;
}

Expected<Ref<GLContext>> GLContext::adoptCurrentWindowContext(uint32_t width, uint32_t height)
{
    auto native = std::make_unique<Native>();
    native->kind = DisplayKind::Window;
    native->owned = false;
    // The handles are whatever the window left current on this thread; all three must be present,
    // as the surface is needed later for swapping and for making the context current again.
    native->display = eglGetCurrentDisplay();
    native->context = eglGetCurrentContext();
    native->surface = eglGetCurrentSurface(EGL_DRAW);
    if (native->display == EGL_NO_DISPLAY || native->context == EGL_NO_CONTEXT || native->surface == EGL_NO_SURFACE)
        return glError(GLContextErrorNoDisplay, "no current EGL window context to adopt");
    // Its config, so that loader contexts can share its textures.
    EGLint configId = 0;
    EGLint configs = 0;
    EGLConfig config = nullptr;
    if (eglQueryContext(native->display, native->context, EGL_CONFIG_ID, &configId)) {
        // A config id names exactly one config, so one result is expected. If the lookup fails,
        // the config stays null and the adoption still goes ahead.
        const EGLint attributes[] = { EGL_CONFIG_ID, configId, EGL_NONE };
        if (eglChooseConfig(native->display, attributes, &config, 1, &configs) && configs == 1)
            native->config = config;
    }
    // Asked to keep its picture across a swap; a pixel buffer keeps it anyway (a swap does
    // nothing to it), which EGL_LARGEST_PBUFFER tells: it is answered for pixel buffers only.
    const bool preserved
        = eglSurfaceAttrib(native->display, native->surface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED) == EGL_TRUE;
    // EGL leaves the variable untouched for a window surface, so a value still at -1 after a
    // successful query means the surface is no pixel buffer.
    EGLint largest = -1;
    const bool pixelBuffer
        = eglQuerySurface(native->display, native->surface, EGL_LARGEST_PBUFFER, &largest) == EGL_TRUE && largest != -1;
    (void)eglGetError();
    Expected<Ref<GLContext>> adopted = adoptCurrentWindow(std::move(native), width, height);
    if (adopted)
        (*adopted)->m_keepsPictureAfterSwap = preserved || pixelBuffer;
    return adopted;
}

Expected<Ref<GLContext>> GLContext::adoptWindowContext(
    std::unique_ptr<GLXWindowContext> window, uint32_t width, uint32_t height)
{
    auto native = std::make_unique<Native>();
    native->kind = DisplayKind::Window;
    native->glx = std::move(window);
    if (!native->glx->makeCurrent())
        return glError(GLContextErrorMakeCurrentFailed, "the window's GLX context cannot be made current");
    // Asked before the Native is moved away on the next line, after which `native` is empty.
    const bool keepsPicture = native->glx->keepsPictureAfterSwap();
    Expected<Ref<GLContext>> adopted = adoptCurrentWindow(std::move(native), width, height);
    if (adopted)
        (*adopted)->m_keepsPictureAfterSwap = keepsPicture;
    return adopted;
}

// Shared end of both adoptions. The context must already be current in the driver, because the
// function check, the binding and the probe all act on it.
Expected<Ref<GLContext>> GLContext::adoptCurrentWindow(std::unique_ptr<Native> native, uint32_t width, uint32_t height)
{
    if (!glFramebufferFunctions().hasRenderbufferTargets())
        return glError(GLContextErrorFramebufferIncomplete, "the driver has no OES_framebuffer_object");
    Ref<GLContext> context = makeRef<GLContext>(std::move(native), width, height, DisplayKind::Window);
    context->m_drawsIntoWindow = true;
    // Already current in EGL or GLX: only our own record of it changes.
    t_currentContext = context.get();
    context->bindFramebuffer();
    context->m_capabilities = GLCapabilities::probe();
    return context;
}

// A loader context sharing with a window also returns here, as its window flag is unset.
void GLContext::swapBuffers()
{
    if (!m_drawsIntoWindow)
        return;
    if (m_native->glx)
        m_native->glx->swap();
    else
        eglSwapBuffers(m_native->display, m_native->surface);
}

// Changes the driver's state only; the callers clear or replace t_currentContext themselves.
void GLContext::releaseNativeCurrent(const Native& native)
{
    if (native.glx)
        GLXWindowContext::clearCurrent(*native.glx);
    else
        eglMakeCurrent(native.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void GLContext::clearCurrent()
{
    // Reads the record directly and not through current(), which could wait for a background
    // context and make it current just to release it.
    GLContext* context = t_currentContext;
    if (!context)
        return;
    // Finish first: another context may use what this one just made.
    glFinish();
    releaseNativeCurrent(*context->m_native);
    t_currentContext = nullptr;
}

GLContext::GLContext(std::unique_ptr<Native> native, uint32_t width, uint32_t height, DisplayKind kind)
    : m_native(std::move(native))
    , m_width(width)
    , m_height(height)
    , m_kind(kind)
    , m_owner(std::this_thread::get_id())
{
}

// The body runs before m_native is destroyed, so the handles are still valid for the release.
// Releasing first also matters to EGL, which puts off destroying a context for as long as it is
// current.
GLContext::~GLContext()
{
    // Deleting the context frees its framebuffer and renderbuffers with it.
    if (t_currentContext == this) {
        releaseNativeCurrent(*m_native);
        t_currentContext = nullptr;
    }
}

// May block: with no context recorded and one pending, it waits for the background creation.
// take() clears the pending pointer first, so after a failure later calls return null at once and
// do not try again.
GLContext* GLContext::current()
{
    if (!t_currentContext && t_pendingContext)
        (void)t_pendingContext->take();
    return t_currentContext;
}

Expected<void> GLContext::makeCurrent()
{
    QV_ASSERT(std::this_thread::get_id() == m_owner, "a GL context is used only on the thread that made it");
    // Returns without touching the framebuffer binding. Code that bound another framebuffer while
    // this context stayed current has to call bindFramebuffer itself to get back.
    if (t_currentContext == this)
        return {};
    if (m_native->glx) {
        // Leaving an EGL context first: a thread holds one API's context at a time.
        if (t_currentContext && !t_currentContext->m_native->glx)
            releaseNativeCurrent(*t_currentContext->m_native);
        if (!m_native->glx->makeCurrent())
            return glError(GLContextErrorMakeCurrentFailed, "glXMakeContextCurrent failed");
    } else {
        if (t_currentContext && t_currentContext->m_native->glx)
            releaseNativeCurrent(*t_currentContext->m_native);
        if (!eglMakeCurrent(m_native->display, m_native->surface, m_native->surface, m_native->context))
            return glError(GLContextErrorMakeCurrentFailed, eglErrorText("eglMakeCurrent"));
    }
    t_currentContext = this;
    // False in two cases: during headless creation, when the framebuffer does not exist yet, and
    // for loader contexts, which have none.
    if (m_framebuffer || m_drawsIntoWindow)
        bindFramebuffer();
    return {};
}

// Sets the viewport along with the binding, so any smaller viewport left by other drawing is
// replaced by the full size.
void GLContext::bindFramebuffer()
{
    glFramebufferFunctions().bindFramebuffer(GL_FRAMEBUFFER_OES, m_framebuffer);
    glViewport(0, 0, GLsizei(m_width), GLsizei(m_height));
}

// Needs this context current and leaves the new framebuffer bound, since the makeCurrent before it
// had nothing to bind.
Expected<void> GLContext::createFramebuffer()
{
    const GLFramebufferFunctions& gl = glFramebufferFunctions();
    if (!gl.hasRenderbufferTargets())
        return glError(GLContextErrorFramebufferIncomplete, "the driver has no OES_framebuffer_object");
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Without the 8-bit extension the colour buffer falls back to 4 bits a channel.
    GLenum colorFormat = hasToken(extensions, "GL_OES_rgb8_rgba8") ? GL_RGBA8_OES : GL_RGBA4_OES;
    // Depth for the scene, stencil for the views' turned and rounded clips (one packed
    // buffer where the driver has it; depth alone otherwise).
    bool packedStencil = hasToken(extensions, "GL_OES_packed_depth_stencil");
    // The best format on offer wins: packed 24-bit depth with 8-bit stencil, then 24-bit depth,
    // then 16-bit. A driver with only GL_OES_depth24 thus gets the second, and no stencil
    // attachment.
    GLenum depthFormat = packedStencil           ? GL_DEPTH24_STENCIL8_OES
        : hasToken(extensions, "GL_OES_depth24") ? GL_DEPTH_COMPONENT24_OES
                                                 : GL_DEPTH_COMPONENT16_OES;

    gl.genFramebuffers(1, &m_framebuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, m_framebuffer);
    gl.genRenderbuffers(1, &m_colorRenderbuffer);
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, m_colorRenderbuffer);
    gl.renderbufferStorage(GL_RENDERBUFFER_OES, colorFormat, GLsizei(m_width), GLsizei(m_height));
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, m_colorRenderbuffer);
    gl.genRenderbuffers(1, &m_depthRenderbuffer);
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, m_depthRenderbuffer);
    gl.renderbufferStorage(GL_RENDERBUFFER_OES, depthFormat, GLsizei(m_width), GLsizei(m_height));
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, m_depthRenderbuffer);
    // The packed buffer is attached a second time, as stencil; the depth attachment alone would
    // not give the framebuffer one.
    if (packedStencil)
        gl.framebufferRenderbuffer(
            GL_FRAMEBUFFER_OES, GL_STENCIL_ATTACHMENT_OES, GL_RENDERBUFFER_OES, m_depthRenderbuffer);
    while (glGetError() != GL_NO_ERROR) {
        // A refused size shows up as an incomplete framebuffer below.
    }
    if (Expected<void> complete = checkFramebuffer(); !complete)
        return complete;
    glViewport(0, 0, GLsizei(m_width), GLsizei(m_height));
    return {};
}

// Judges whichever framebuffer is bound, so callers bind m_framebuffer first.
Expected<void> GLContext::checkFramebuffer()
{
    GLenum status = glFramebufferFunctions().checkFramebufferStatus(GL_FRAMEBUFFER_OES);
    if (status == GL_FRAMEBUFFER_COMPLETE_OES)
        return {};
    return glError(GLContextErrorFramebufferIncomplete,
        stringWithFormat("framebuffer %u x %u is incomplete (status 0x%04X)", m_width, m_height, unsigned(status)),
        Value::dictionary({ { "status", Value(uint32_t(status)) } }));
}

Expected<GLImage> GLContext::readPixels()
{
    if (Expected<void> current = makeCurrent(); !current)
        return current.error();
    // Bound explicitly because makeCurrent does nothing when the context is already current, and
    // another framebuffer may be bound then.
    glFramebufferFunctions().bindFramebuffer(GL_FRAMEBUFFER_OES, m_framebuffer);
    if (Expected<void> complete = checkFramebuffer(); !complete)
        return complete.error();
    GLImage image;
    image.width = m_width;
    image.height = m_height;
    // Four bytes per RGBA pixel, widened to size_t before multiplying so that large sizes do not
    // wrap in 32 bits. At 480 x 320 a row is 1920 bytes and the picture 614400.
    size_t rowBytes = size_t(m_width) * 4;
    std::vector<uint8_t> bottomUp(rowBytes * m_height);
    // A failure of some earlier drawing is not this read's.
    clearStaleGLErrors();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(m_width), GLsizei(m_height), GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    if (GLenum error = glGetError(); error != GL_NO_ERROR)
        return glError(GLContextErrorReadFailed, stringWithFormat("glReadPixels failed (GL error 0x%04X)", error));
    // GL rows start at the bottom; images start at the top.
    image.rgba.resize(bottomUp.size());
    // Copies rows in reverse. At 480 x 320, image row 0 comes from GL row 319 at byte 612480, and
    // image row 319 from byte 0.
    for (uint32_t row = 0; row < m_height; ++row)
        std::memcpy(&image.rgba[row * rowBytes], &bottomUp[(m_height - 1 - row) * rowBytes], rowBytes);
    return image;
}

Expected<void> GLContext::writePNG(const std::string& path)
{
    Expected<GLImage> image = readPixels();
    if (!image)
        return image.error();
    return image->writePNG(path);
}

std::string GLContext::description() const
{
    return stringWithFormat(
        "<GLContext %p %u x %u %s>", static_cast<const void*>(this), m_width, m_height, describeDisplayKind(m_kind));
}

// std::launch::async forces a separate thread; a deferred task would do the work inside take()
// instead. Errors travel back through the future as an ordinary Expected.
HeadlessGLContextInBackground::HeadlessGLContextInBackground(uint32_t width, uint32_t height)
    : m_owner(std::this_thread::get_id())
    , m_making(std::async(std::launch::async, [width, height]() -> Expected<Ref<GLContext>> {
        Expected<Ref<GLContext>> context = GLContext::createHeadless(width, height);
        // Released here, so that the starting thread can make it current.
        if (context)
            GLContext::clearCurrent();
        return context;
    }))
{
    // Only the first pending object on a thread is found by GLContext::current(). A further one
    // started meanwhile has to be collected with take().
    if (!t_pendingContext)
        t_pendingContext = this;
}

HeadlessGLContextInBackground::~HeadlessGLContextInBackground()
{
    // Keeps current() from reaching a destroyed object. The wait that follows applies when nobody
    // took the context: the future stops being valid once take() has used get().
    if (t_pendingContext == this)
        t_pendingContext = nullptr;
    if (m_making.valid())
        m_making.wait();
}

Expected<Ref<GLContext>> HeadlessGLContextInBackground::take()
{
    QV_ASSERT(std::this_thread::get_id() == m_owner, "a context made in the background goes to the thread that asked");
    // A future gives its result once, so the outcome is kept and later calls return the same
    // context or the same error. They do not make the context current again.
    if (m_taken)
        return *m_taken;
    // Cleared before the wait, so the object is no longer pending whatever the outcome.
    if (t_pendingContext == this)
        t_pendingContext = nullptr;
    Expected<Ref<GLContext>> made = m_making.get();
    if (made) {
        (*made)->adoptOnCurrentThread();
        // Ownership has been moved to this thread just before, as makeCurrent asserts that the
        // caller is the owner. If it fails, its error replaces the context and is what gets
        // remembered.
        if (Expected<void> current = (*made)->makeCurrent(); !current)
            made = current.error();
    }
    m_taken = made;
    return made;
}

} // namespace platform
