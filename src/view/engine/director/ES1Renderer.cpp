/*
 * Makes and sizes the framebuffers that the GL view draws into, on one OpenGL ES 1 context kept
 * for each thread. Creation picks a context, makes it current and generates the buffer names; they
 * have no storage until resizeFromLayer gives them a size, and bindBuffersToLayer throws while the
 * default framebuffer is incomplete. With multisampling, a second framebuffer carries the sampled
 * colour and the depth, and the default one holds only colour. The names belong to the renderer's
 * context, so creating, sizing and deleting them all depend on that context being current.
 */
#include "view/engine/director/ES1Renderer.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLFramebuffer.h"
#include "view/engine/director/EAGLContext.h"
#include "view/engine/support/ccMacros.h"

#include <algorithm>
#include <string_view>

namespace {

// The thread's shared context (the thread dictionary's "EAGLContext").
thread_local Ref<EAGLContext> t_threadContext;

} // namespace

void CHECK_GL_ERROR_DEBUG(const char* operation)
{
    // Reading the error also clears it, so a later check does not report it again under another
    // step's name.
    if (GLenum error = glGetError(); error != GL_NO_ERROR)
        LLOG_ERROR(LogGroup::GL, "OpenGL error 0x%04X in %s", unsigned(error), operation);
}

EAGLContext* ES1Renderer::mainThreadContext()
{
    // Later calls return the stored context as it is and do not make it current again.
    if (t_threadContext)
        return t_threadContext.get();
    platform::Expected<Ref<EAGLContext>> made = EAGLContext::headlessContext();
    // A failure is not remembered: the next call tries to make a context again.
    if (!made) {
        LLOG_ERROR(LogGroup::GL, "ES1Renderer: no OpenGL ES 1 context: %@", made.error().description());
        return nullptr;
    }
    EAGLContext::setCurrentContext(made->get());
    CHECK_GL_ERROR_DEBUG("+[ES1Renderer mainThreadContext]");
    t_threadContext = *made;
    return t_threadContext.get();
}

uint32_t ES1Renderer::depthFormatWithStencil()
{
    // The extension list can be read only with a context, so one is made here if the thread has
    // none.
    if (!mainThreadContext())
        return GL_DEPTH_COMPONENT24_OES;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    std::string_view list = extensions ? extensions : "";
    constexpr std::string_view packed = "GL_OES_packed_depth_stencil";
    // The name must stand as a whole word between spaces or the ends of the list. A longer name
    // such as "GL_OES_packed_depth_stencil_x" holds the text but is followed by '_', so the search
    // goes on one character later.
    for (size_t at = list.find(packed); at != std::string_view::npos; at = list.find(packed, at + 1)) {
        size_t end = at + packed.size();
        if ((at == 0 || list[at - 1] == ' ') && (end == list.size() || list[end] == ' '))
            return GL_DEPTH24_STENCIL8_OES;
    }
    return GL_DEPTH_COMPONENT24_OES;
}

// Only stores the context; making it current is left to the caller or to the renderer's creation.
void ES1Renderer::setThreadContext(Ref<EAGLContext> context)
{
    t_threadContext = std::move(context);
}

void ES1Renderer::purgeThreadContext()
{
    // The context is unset before the thread's reference is dropped. Renderers hold references of
    // their own, so it lives on until they go too.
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
    // Compared before the switch, as the answer decides what the destructor does. A context that
    // mainThreadContext has just made is already current and does not count as switched.
    bool switched = EAGLContext::currentContext() != context;
    if (switched) {
        // Commands queued in the outgoing context are sent off before it stops being current.
        if (EAGLContext::currentContext())
            glFlush();
        if (!EAGLContext::setCurrentContext(context))
            return {};
    }
    CHECK_GL_ERROR_DEBUG("-[ES1Renderer initWithContext]");
    Ref<ES1Renderer> renderer
        = makeRef<ES1Renderer>(Ref<EAGLContext>(*context), depthFormat, pixelFormat, multiSampling, samples);
    // Set before createBuffers, so that a renderer dropped because that failed also leaves no
    // context current.
    renderer->m_shouldClearContext = switched;
    if (!renderer->createBuffers())
        return {};
    return renderer;
}

ES1Renderer::ES1Renderer(
    Ref<EAGLContext> context, uint32_t depthFormat, uint32_t pixelFormat, bool multiSampling, uint32_t samples)
    : m_multiSampling(multiSampling)
    , m_depthFormat(depthFormat)
    , m_pixelFormat(pixelFormat)
    , m_context(std::move(context))
{
    // This is the number asked for; createBuffers lowers it to what the driver can give.
    m_samplesToUse = samples;
}

bool ES1Renderer::createBuffers()
{
    const platform::GLFramebufferFunctions& gl = platform::glFramebufferFunctions();
    if (!gl.genFramebuffers) {
        LLOG_ERROR(LogGroup::GL, "ES1Renderer: the driver has no framebuffer objects");
        return false;
    }
    gl.genFramebuffers(1, &m_defaultFramebuffer);
    QV_ASSERT(m_defaultFramebuffer, "Can't create default frame buffer");
    gl.genRenderbuffers(1, &m_colorRenderbuffer);
    QV_ASSERT(m_colorRenderbuffer, "Can't create default render buffer");
    CHECK_GL_ERROR_DEBUG("-[ES1Renderer createBuffers]");
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, m_defaultFramebuffer);
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, m_colorRenderbuffer);
    // The colour buffer is attached once, here. It has no storage yet, so the framebuffer stays
    // incomplete until resizeFromLayer; resizing renews the storage under the same name.
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, m_colorRenderbuffer);
    CHECK_GL_ERROR_DEBUG("-[ES1Renderer attachColorBuffer]");

    if (m_multiSampling) {
        // Without the multisample extension (Mesa's GLES 1) frames are drawn single-sampled.
        GLint maxSamples = 0;
        // The limit is asked for only when both multisample functions exist, as drawing needs the
        // one and resolving the other. Otherwise it stays 0 and multisampling is turned off below.
        if (gl.renderbufferStorageMultisample && gl.resolveMultisampleFramebuffer)
            glGetIntegerv(GL_MAX_SAMPLES_APPLE, &maxSamples);
        // Drops the error that a driver raises when it does not know the queried limit.
        glGetError();
        // Asking for 4 samples with a limit of 8 gives 4, asking for 16 gives 8, and a limit of 0
        // gives 0. A negative limit is raised to 0 first, since as an unsigned number it would be
        // huge.
        m_samplesToUse = std::min<uint32_t>(uint32_t(std::max(maxSamples, 0)), m_samplesToUse);
        if (m_samplesToUse == 0) {
            // From here on m_multiSampling alone tells whether the multisample framebuffer exists,
            // so later steps need not look at the sample count.
            m_multiSampling = false;
        } else {
            gl.genFramebuffers(1, &m_msaaFramebuffer);
            gl.bindFramebuffer(GL_FRAMEBUFFER_OES, m_msaaFramebuffer);
        }
    } else {
        m_samplesToUse = 0;
    }
    CHECK_GL_ERROR_DEBUG("-[ES1Renderer initWithContext]");
    return true;
}

ES1Renderer::~ES1Renderer()
{
    const platform::GLFramebufferFunctions& gl = platform::glFramebufferFunctions();
    bool current = m_context && EAGLContext::currentContext() == m_context.get();
    if (current) {
        // Names belong to the context; only delete them while it is the one in use.
        if (m_defaultFramebuffer)
            gl.deleteFramebuffers(1, &m_defaultFramebuffer);
        if (m_msaaFramebuffer)
            gl.deleteFramebuffers(1, &m_msaaFramebuffer);
        for (GLuint* name : { &m_colorRenderbuffer, &m_depthBuffer, &m_msaaColorbuffer }) {
            if (*name)
                gl.deleteRenderbuffers(1, name);
        }
    }
    // Only a renderer that switched contexts at creation clears the current one, and only if it is
    // still its own. The context current before the switch is not brought back.
    if (m_shouldClearContext && current) {
        glFlush();
        EAGLContext::setCurrentContext(nullptr);
    }
}

// Checks whichever framebuffer is bound now, so the caller binds first; `which` only names it in
// the log. The failing status is kept for lastFramebufferStatus.
bool ES1Renderer::checkComplete(const char* which)
{
    GLenum status = platform::glFramebufferFunctions().checkFramebufferStatus(GL_FRAMEBUFFER_OES);
    if (status == GL_FRAMEBUFFER_COMPLETE_OES)
        return true;
    m_lastFramebufferStatus = status;
    LLOG_ERROR(LogGroup::GL, "ES1Renderer: %s framebuffer incomplete (status 0x%04X) at %d x %d", which,
        unsigned(status), m_backingWidth, m_backingHeight);
    return false;
}

// Colour storage comes first, because its real size is then used for the multisample and depth
// buffers. Each framebuffer is checked once its attachments are in place, and the first failure
// ends the resize with false.
bool ES1Renderer::resizeFromLayer(uint32_t pixelWidth, uint32_t pixelHeight)
{
    const platform::GLFramebufferFunctions& gl = platform::glFramebufferFunctions();
    EAGLContext::setCurrentContext(m_context.get());
    m_lastFramebufferStatus = 0;
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, m_colorRenderbuffer);
    glGetError();
    // Storage goes to the bound renderbuffer, so the colour buffer has to be bound before this
    // call.
    bool stored = m_context->renderbufferStorage_fromDrawable(m_pixelFormat, pixelWidth, pixelHeight);
    GLint width = 0, height = 0;
    // The size is read back from the driver rather than taken from the request, so that a refusal
    // without an error shows up below.
    gl.getRenderbufferParameteriv(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &width);
    gl.getRenderbufferParameteriv(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &height);
    m_backingWidth = width;
    m_backingHeight = height;
    glGetError();
    if (!stored || uint32_t(width) != pixelWidth || uint32_t(height) != pixelHeight) {
        // A refused size would leave the old buffers in place, drawn at the wrong size:
        // the framebuffer is left empty (incomplete) until a size that fits.
        gl.renderbufferStorage(GL_RENDERBUFFER_OES, m_pixelFormat, 0, 0);
        glGetError();
        m_backingWidth = m_backingHeight = 0;
        m_lastFramebufferStatus = GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_OES;
        LLOG_ERROR(LogGroup::GL, "ES1Renderer: the driver refused a %u x %u colour buffer", pixelWidth, pixelHeight);
        return false;
    }

    if (m_multiSampling) {
        // The multisample colour buffer is made anew at each resize and attached again, while the
        // depth buffer keeps its name and only gets new storage.
        if (m_msaaColorbuffer) {
            gl.deleteRenderbuffers(1, &m_msaaColorbuffer);
            m_msaaColorbuffer = 0;
        }
        gl.bindFramebuffer(GL_FRAMEBUFFER_OES, m_msaaFramebuffer);
        gl.genRenderbuffers(1, &m_msaaColorbuffer);
        gl.bindRenderbuffer(GL_RENDERBUFFER_OES, m_msaaColorbuffer);
        gl.renderbufferStorageMultisample(
            GL_RENDERBUFFER_OES, GLsizei(m_samplesToUse), m_pixelFormat, m_backingWidth, m_backingHeight);
        gl.framebufferRenderbuffer(
            GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, m_msaaColorbuffer);
        if (!checkComplete("multisample"))
            return false;
    }
    // A depth format of 0 means no depth buffer. With multisampling the buffer joins the
    // multisample framebuffer bound above.
    if (m_depthFormat) {
        if (!m_depthBuffer)
            gl.genRenderbuffers(1, &m_depthBuffer);
        gl.bindRenderbuffer(GL_RENDERBUFFER_OES, m_depthBuffer);
        // Colour and depth must have the same number of samples, or the framebuffer is incomplete.
        if (m_multiSampling)
            gl.renderbufferStorageMultisample(
                GL_RENDERBUFFER_OES, GLsizei(m_samplesToUse), m_depthFormat, m_backingWidth, m_backingHeight);
        else
            gl.renderbufferStorage(GL_RENDERBUFFER_OES, m_depthFormat, m_backingWidth, m_backingHeight);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, m_depthBuffer);
        // A packed buffer is the stencil too; attached only as depth, its stencil bits would be lost.
        if (m_depthFormat == GL_DEPTH24_STENCIL8_OES)
            gl.framebufferRenderbuffer(
                GL_FRAMEBUFFER_OES, GL_STENCIL_ATTACHMENT_OES, GL_RENDERBUFFER_OES, m_depthBuffer);
        // Binding the depth buffer displaced the colour buffer, which is bound again here.
        gl.bindRenderbuffer(GL_RENDERBUFFER_OES, m_colorRenderbuffer);
    }
    glGetError();
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, m_defaultFramebuffer);
    if (!checkComplete("default"))
        return false;
    // Drawing goes into the multisample framebuffer, so it is the one left bound on success.
    if (m_multiSampling)
        gl.bindFramebuffer(GL_FRAMEBUFFER_OES, m_msaaFramebuffer);
    CHECK_GL_ERROR_DEBUG("-[ES1Renderer resizeFromLayer]");
    return true;
}

void ES1Renderer::bindBuffersToLayer()
{
    const platform::GLFramebufferFunctions& gl = platform::glFramebufferFunctions();
    gl.bindRenderbuffer(GL_RENDERBUFFER_OES, m_colorRenderbuffer);
    gl.bindFramebuffer(GL_FRAMEBUFFER_OES, m_defaultFramebuffer);
    // After a refused resize the colour buffer is 0 x 0, so the framebuffer is incomplete and this
    // throws.
    if (gl.checkFramebufferStatus(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES)
        throw platform::NamedException("OpenGLFrameBufferBindException", "ES1Renderer failed to bind frambuffer");
}

std::string ES1Renderer::description() const
{
    return platform::stringWithFormat("<%s = %08X | size = %ix%i>", ccClassName(*this).c_str(),
        unsigned(reinterpret_cast<uintptr_t>(this)), m_backingWidth, m_backingHeight);
}
