#include "view/engine/director/EAGLContext.h"

#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLFramebuffer.h"
#include "platform/gl/WindowSurface.h"

#include <algorithm>

namespace {

thread_local EAGLContext* t_current = nullptr;

} // namespace

platform::Expected<Ref<EAGLContext>> EAGLContext::headlessContext()
{
    // The renderer draws into its own framebuffers; the platform one stays tiny.
    platform::Expected<Ref<platform::GLContext>> context = platform::GLContext::createHeadless(1, 1);
    if (!context)
        return context.error();
    return makeRef<EAGLContext>(*context);
}

EAGLContext::EAGLContext(Ref<platform::GLContext> context)
    : m_context(std::move(context))
{
}

EAGLContext::EAGLContext(WindowBackend backend)
    : m_window(std::move(backend))
{
}

EAGLContext::EAGLContext(Ref<platform::GLContext> context, WindowBackend backend)
    : m_context(std::move(context))
    , m_window(std::move(backend))
{
}

Ref<EAGLContext> EAGLContext::windowContext(platform::WindowSurface& surface)
{
    WindowBackend backend;
    backend.makeCurrent = [&surface] { return surface.makeCurrent(); };
    backend.swap = [&surface] { surface.swap(); };
    backend.width = uint32_t(std::max(surface.width(), 0));
    backend.height = uint32_t(std::max(surface.height(), 0));
    backend.keepsPicture = surface.keepsPictureAfterSwap();
    backend.exposures = [] { return platform::WindowSurface::exposures(); };
    return Ref<EAGLContext>::adopt(new EAGLContext(Ref<platform::GLContext>(surface.context()), std::move(backend)));
}

EAGLContext::~EAGLContext()
{
    if (t_current == this)
        t_current = nullptr;
}

EAGLContext* EAGLContext::currentContext()
{
    // Another platform context made current since (a test's own, a loader's, one dropped while
    // current) leaves this thread's GL calls going elsewhere: ours counts as current only while
    // its platform context is, else a renderer skips making it current and draws into nothing.
    if (t_current && t_current->m_context && !t_current->m_context->isCurrent())
        t_current = nullptr;
    return t_current;
}

bool EAGLContext::setCurrentContext(EAGLContext* context)
{
    if (!context) {
        t_current = nullptr;
        return true;
    }
    if (!context->makeCurrent())
        return false;
    t_current = context;
    return true;
}

bool EAGLContext::makeCurrent()
{
    if (m_context)
        return bool(m_context->makeCurrent());
    return m_window.makeCurrent && m_window.makeCurrent();
}

bool EAGLContext::renderbufferStorage_fromDrawable(uint32_t format, uint32_t width, uint32_t height)
{
    platform::glFramebufferFunctions().renderbufferStorage(
        GL_RENDERBUFFER_OES, format, GLsizei(width), GLsizei(height));
    return glGetError() == GL_NO_ERROR;
}

bool EAGLContext::presentRenderbuffer(uint32_t, uint32_t, uint32_t)
{
    return true;
}

void EAGLContext::swapWindow()
{
    if (m_window.swap)
        m_window.swap();
}
