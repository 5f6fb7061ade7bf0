/*
 * Sets up and sizes the OpenGL ES 1 framebuffers that frames are drawn into, with optional
 * multisampling and depth. An init function picks a context, makes it current and calls
 * createBuffers, which only generates names and attaches the colour buffer. resizeFromLayer must
 * then run to give the buffers storage, and again whenever the size changes. Framebuffer calls go
 * through a table of extension functions shared by all renderers, while the fallback context is
 * kept per thread.
 */
#include "engine/ES1Renderer.h"

#include "core/LLogMacro.h"
#include "engine/EAGLContext.h"
#include "engine/ccMacros.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Format.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"

#include <algorithm>

namespace {

// The thread's shared context (the thread dictionary's "EAGLContext").
thread_local Ref<EAGLContext> t_threadContext;

template <typename F> F lookUp(const char* name)
{
    return reinterpret_cast<F>(platform::glProcAddress(name));
}

} // namespace

void CHECK_GL_ERROR_DEBUG(const char* operation)
{
    // glGetError returns a recorded error and clears it, so this check also picks up errors left
    // by earlier calls, not just by the named operation.
    if (GLenum error = glGetError(); error != GL_NO_ERROR)
        LLOG_ERROR("GL", "OpenGL error 0x%04X in %s", unsigned(error), operation);
}

const ES1Renderer::FramebufferFunctions& ES1Renderer::framebufferFunctions()
{
    // The static is filled on the first call and shared from then on, so the names are looked up
    // once per process.
    static const FramebufferFunctions functions = [] {
        FramebufferFunctions f;
        f.genFramebuffers = lookUp<PFNGLGENFRAMEBUFFERSOESPROC>("glGenFramebuffersOES");
        f.bindFramebuffer = lookUp<PFNGLBINDFRAMEBUFFEROESPROC>("glBindFramebufferOES");
        f.deleteFramebuffers = lookUp<PFNGLDELETEFRAMEBUFFERSOESPROC>("glDeleteFramebuffersOES");
        f.genRenderbuffers = lookUp<PFNGLGENRENDERBUFFERSOESPROC>("glGenRenderbuffersOES");
        f.bindRenderbuffer = lookUp<PFNGLBINDRENDERBUFFEROESPROC>("glBindRenderbufferOES");
        f.deleteRenderbuffers = lookUp<PFNGLDELETERENDERBUFFERSOESPROC>("glDeleteRenderbuffersOES");
        f.renderbufferStorage = lookUp<PFNGLRENDERBUFFERSTORAGEOESPROC>("glRenderbufferStorageOES");
        f.framebufferRenderbuffer = lookUp<PFNGLFRAMEBUFFERRENDERBUFFEROESPROC>("glFramebufferRenderbufferOES");
        f.checkFramebufferStatus = lookUp<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>("glCheckFramebufferStatusOES");
        f.getRenderbufferParameteriv
            = lookUp<PFNGLGETRENDERBUFFERPARAMETERIVOESPROC>("glGetRenderbufferParameterivOES");
        f.renderbufferStorageMultisample
            = lookUp<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLEPROC>("glRenderbufferStorageMultisampleAPPLE");
        f.resolveMultisampleFramebuffer
            = lookUp<PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC>("glResolveMultisampleFramebufferAPPLE");
        f.discardFramebuffer = lookUp<PFNGLDISCARDFRAMEBUFFEREXTPROC>("glDiscardFramebufferEXT");
        return f;
    }();
    return functions;
}

EAGLContext* ES1Renderer::mainThreadContext()
{
    // The context is cached per thread, because a GL context is current on one thread at a time.
    // Later calls return it without making it current again.
    if (t_threadContext)
        return t_threadContext.get();
    platform::Expected<Ref<EAGLContext>> made = EAGLContext::headlessContext();
    // Nothing is cached on failure, so the next call tries again.
    if (!made) {
        LLOG_ERROR("GL", "ES1Renderer: no OpenGL ES 1 context: %@", made.error().description());
        return nullptr;
    }
    EAGLContext::setCurrentContext(made->get());
    CHECK_GL_ERROR_DEBUG("+[ES1Renderer mainThreadContext]");
    t_threadContext = *made;
    return t_threadContext.get();
}

void ES1Renderer::setThreadContext(Ref<EAGLContext> context)
{
    t_threadContext = std::move(context);
}

void ES1Renderer::purgeThreadContext()
{
    // A context that is still current is detached before the thread's reference to it is dropped.
    // Some other current context is left alone.
    if (EAGLContext::currentContext() == t_threadContext.get())
        EAGLContext::setCurrentContext(nullptr);
    t_threadContext = nullptr;
}

Ref<ES1Renderer> ES1Renderer::initWithDepthFormat_withPixelFormat_withSharegroup_withMultiSampling_withNumberOfSamples(
    uint32_t depthFormat, uint32_t pixelFormat, platform::Object*, bool multiSampling, uint32_t samples)
{
    // The thread context always exists, so a sharegroup changes nothing.
    return initWithContext_depthFormat_pixelFormat_multiSampling_numberOfSamples(
        mainThreadContext(), depthFormat, pixelFormat, multiSampling, samples);
}

Ref<ES1Renderer> ES1Renderer::initWithContext_depthFormat_pixelFormat_multiSampling_numberOfSamples(
    EAGLContext* context, uint32_t depthFormat, uint32_t pixelFormat, bool multiSampling, uint32_t samples)
{
    if (!context)
        context = mainThreadContext();
    if (!context)
        return {};
    // Records whether this call changes the current context. A context that mainThreadContext has
    // just created is already current, so it does not count as switched.
    bool switched = EAGLContext::currentContext() != context;
    if (switched) {
        // Sends the previous context's pending commands to the driver before that context stops
        // being current.
        if (EAGLContext::currentContext())
            glFlush();
        if (!EAGLContext::setCurrentContext(context))
            return {};
    }
    CHECK_GL_ERROR_DEBUG("-[ES1Renderer initWithContext]");
    Ref<ES1Renderer> renderer
        = makeRef<ES1Renderer>(Ref<EAGLContext>(*context), depthFormat, pixelFormat, multiSampling, samples);
    // Set before createBuffers, because a failure there drops the renderer and its destructor
    // reads this flag to decide whether to detach the context.
    renderer->shouldClearContext_ = switched;
    if (!renderer->createBuffers())
        return {};
    return renderer;
}

ES1Renderer::ES1Renderer(
    Ref<EAGLContext> context, uint32_t depthFormat, uint32_t pixelFormat, bool multiSampling, uint32_t samples)
    : multiSampling_(multiSampling)
    , depthFormat_(depthFormat)
    , pixelFormat_(pixelFormat)
    , context_(std::move(context))
{
    samplesToUse_ = samples;
}

// Generates the names and attaches the colour renderbuffer, which has no storage yet; completeness
// is therefore not checked here but in resizeFromLayer. It may also lower samplesToUse_ or turn
// multiSampling_ off, so later code must read those fields and not the values that were asked for.
bool ES1Renderer::createBuffers()
{
    const FramebufferFunctions& gl = framebufferFunctions();
    // One missing entry point stands for the whole extension; without it none of the calls below
    // could be made.
    if (!gl.genFramebuffers) {
        LLOG_ERROR("GL", "ES1Renderer: the driver has no framebuffer objects");
        return false;
    }
    gl.genFramebuffers(1, &defaultFramebuffer_);
    QV_ASSERT(defaultFramebuffer_, "Can't create default frame buffer");
    gl.genRenderbuffers(1, &colorRenderbuffer_);
    QV_ASSERT(colorRenderbuffer_, "Can't create default render buffer");
    CHECK_GL_ERROR_DEBUG("-[ES1Renderer createBuffers]");
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, defaultFramebuffer_);
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, colorRenderbuffer_);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, colorRenderbuffer_);
    CHECK_GL_ERROR_DEBUG("-[ES1Renderer attachColorBuffer]");

    if (multiSampling_) {
        // Without the multisample extension (Mesa's GLES 1) frames are drawn single-sampled.
        GLint maxSamples = 0;
        // Both functions are needed, one to allocate the samples and one to resolve them. If
        // either is missing, maxSamples stays 0.
        if (gl.renderbufferStorageMultisample && gl.resolveMultisampleFramebuffer)
            glGetIntegerv(GL_MAX_SAMPLES_APPLE, &maxSamples);
        // Discards an error the query may have raised, so that the check at the end does not
        // report it.
        glGetError();
        // Takes the smaller of the driver's limit and the request: 16 asked with a limit of 4
        // gives 4, 2 asked gives 2, and a limit of 0 turns multisampling off. The inner max keeps
        // a negative limit from becoming a huge unsigned number.
        samplesToUse_ = std::min<uint32_t>(uint32_t(std::max(maxSamples, 0)), samplesToUse_);
        if (samplesToUse_ == 0) {
            multiSampling_ = false;
        } else {
            gl.genFramebuffers(1, &msaaFramebuffer_);
            gl.bindFramebuffer(GL_FRAMEBUFFER_OES, msaaFramebuffer_);
        }
    } else {
        samplesToUse_ = 0;
    }
    CHECK_GL_ERROR_DEBUG("-[ES1Renderer initWithContext]");
    return true;
}

ES1Renderer::~ES1Renderer()
{
    const FramebufferFunctions& gl = framebufferFunctions();
    // Has to be worked out before the deletions and kept, since both the deletions and the final
    // detach depend on it.
    bool current = context_ && EAGLContext::currentContext() == context_.get();
    if (current) {
        // Names belong to the context; only delete them while it is the one in use.
        if (defaultFramebuffer_)
            gl.deleteFramebuffers(1, &defaultFramebuffer_);
        if (msaaFramebuffer_)
            gl.deleteFramebuffers(1, &msaaFramebuffer_);
        // A zero name was not generated, as with the depth buffer when no depth format was given.
        for (GLuint* name : { &colorRenderbuffer_, &depthBuffer_, &msaaColorbuffer_ }) {
            if (*name)
                gl.deleteRenderbuffers(1, name);
        }
    }
    // Detaches only if creating this renderer switched to the context and it is still current; a
    // context that was already in use stays current.
    if (shouldClearContext_ && current) {
        glFlush();
        EAGLContext::setCurrentContext(nullptr);
    }
}

// Tests whichever framebuffer is bound at the moment, so the caller binds first; the argument only
// labels the log line. A failing status is kept in lastFramebufferStatus_, which resizeFromLayer
// resets to 0 at its start.
bool ES1Renderer::checkComplete(const char* which)
{
    GLenum status = framebufferFunctions().checkFramebufferStatus(GL_FRAMEBUFFER_OES);
    if (status == GL_FRAMEBUFFER_COMPLETE_OES)
        return true;
    lastFramebufferStatus_ = status;
    LLOG_ERROR("GL", "ES1Renderer: %s framebuffer incomplete (status 0x%04X) at %d x %d", which, unsigned(status),
        backingWidth_, backingHeight_);
    return false;
}

// Gives the colour buffer storage of the requested size, then builds the multisample and depth
// buffers to match it. The order matters: the later buffers take backingWidth_ and backingHeight_
// from what the driver really allocated. False means a size was refused or a framebuffer is
// incomplete, with the reason in lastFramebufferStatus_.
bool ES1Renderer::resizeFromLayer(uint32_t pixelWidth, uint32_t pixelHeight)
{
    const FramebufferFunctions& gl = framebufferFunctions();
    EAGLContext::setCurrentContext(context_.get());
    lastFramebufferStatus_ = 0;
    // GL storage and size queries act on the bound renderbuffer, so the colour buffer must be
    // bound before them.
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, colorRenderbuffer_);
    glGetError();
    bool stored = context_->renderbufferStorage_fromDrawable(pixelFormat_, pixelWidth, pixelHeight);
    GLint width = 0, height = 0;
    // Reads the size back from the driver instead of trusting the request, so that a refused or
    // altered allocation shows up in the comparison below.
    gl.getRenderbufferParameteriv(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &width);
    gl.getRenderbufferParameteriv(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &height);
    backingWidth_ = width;
    backingHeight_ = height;
    glGetError();
    if (!stored || uint32_t(width) != pixelWidth || uint32_t(height) != pixelHeight) {
        // A refused size would leave the old buffers in place, drawn at the wrong size:
        // the framebuffer is left empty (incomplete) until a size that fits.
        gl.renderbufferStorage(GL_RENDERBUFFER_OES, pixelFormat_, 0, 0);
        glGetError();
        backingWidth_ = backingHeight_ = 0;
        lastFramebufferStatus_ = GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_OES;
        LLOG_ERROR("GL", "ES1Renderer: the driver refused a %u x %u colour buffer", pixelWidth, pixelHeight);
        return false;
    }

    if (multiSampling_) {
        // The multisample colour buffer is thrown away and generated anew on each resize, unlike
        // the depth buffer, whose name is kept and only given new storage.
        if (msaaColorbuffer_) {
            gl.deleteRenderbuffers(1, &msaaColorbuffer_);
            msaaColorbuffer_ = 0;
        }
        gl.bindFramebuffer(GL_FRAMEBUFFER_OES, msaaFramebuffer_);
        gl.genRenderbuffers(1, &msaaColorbuffer_);
        gl.bindRenderbuffer(GL_RENDERBUFFER_OES, msaaColorbuffer_);
        gl.renderbufferStorageMultisample(
            GL_RENDERBUFFER_OES, GLsizei(samplesToUse_), pixelFormat_, backingWidth_, backingHeight_);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, msaaColorbuffer_);
        if (!checkComplete("multisample"))
            return false;
    }
    if (depthFormat_) {
        if (!depthBuffer_)
            gl.genRenderbuffers(1, &depthBuffer_);
        gl.bindRenderbuffer(GL_RENDERBUFFER_OES, depthBuffer_);
        // The depth buffer must have the same sample count as the colour buffer it is used with,
        // or the framebuffer would be incomplete.
        if (multiSampling_)
            gl.renderbufferStorageMultisample(
                GL_RENDERBUFFER_OES, GLsizei(samplesToUse_), depthFormat_, backingWidth_, backingHeight_);
        else
            gl.renderbufferStorage(GL_RENDERBUFFER_OES, depthFormat_, backingWidth_, backingHeight_);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, depthBuffer_);
        gl.bindRenderbuffer(GL_RENDERBUFFER_OES, colorRenderbuffer_);
    }
    glGetError();
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, defaultFramebuffer_);
    if (!checkComplete("default"))
        return false;
    // Leaves the multisample framebuffer bound, so that drawing after a resize goes there and not
    // straight into the single-sampled one.
    if (multiSampling_)
        gl.bindFramebuffer(GL_FRAMEBUFFER_OES, msaaFramebuffer_);
    CHECK_GL_ERROR_DEBUG("-[ES1Renderer resizeFromLayer]");
    return true;
}

// Binds the single-sampled colour buffer and framebuffer, even when multisampling is on. It throws
// if that framebuffer is incomplete, as it is after resizeFromLayer was refused a size and left
// the storage at 0 x 0.
void ES1Renderer::bindBuffersToLayer()
{
    const FramebufferFunctions& gl = framebufferFunctions();
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, colorRenderbuffer_);
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, defaultFramebuffer_);
    if (gl.checkFramebufferStatus(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES)
        throw platform::NamedException("OpenGLFrameBufferBindException", "ES1Renderer failed to bind frambuffer");
}

std::string ES1Renderer::description() const
{
    // The pointer is cut to its low 32 bits to fit eight hex digits, so on a 64-bit platform this
    // is a label and not a full address.
    return platform::stringWithFormat("<%s = %08X | size = %ix%i>", ccClassName(*this).c_str(),
        unsigned(reinterpret_cast<uintptr_t>(this)), backingWidth_, backingHeight_);
}
