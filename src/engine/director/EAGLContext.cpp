/*
 * Gives the renderer one context type over two backends: a wrapped platform context, or a window's
 * pair of callbacks. Making a context current goes through whichever backend is there, and the
 * result is remembered per thread. Presenting calls the window's callback if there is one and
 * otherwise leaves the frame where it was drawn.
 */
#include "engine/director/EAGLContext.h"

#include "engine/director/CCDirectorIOS.h"
#include "engine/director/ES1Renderer.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/WindowSurface.h"

namespace {

// Does not own the context; the destructor clears it on its own thread.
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

Ref<EAGLContext> EAGLContext::windowContext(platform::WindowSurface& surface)
{
    WindowBackend backend;
    backend.makeCurrent = [&surface] { return surface.makeCurrent(); };
    // The frame is read back upright and drawn over the window, then the director's
    // own state is put back for the next frame.
    backend.present = [&surface](uint32_t, uint32_t, uint32_t) {
        // The callback's arguments go unused: the frame comes from the current director, and
        // without one, or without its GL view, nothing is shown.
        auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector());
        if (!director || !director->openGLView())
            return;
        platform::Expected<platform::GLImage> frame = director->readFrame();
        if (!frame || !platform::WindowSurface::canDrawImage(*frame))
            return;
        // Framebuffer 0 is the window's own; without this bind the image would go into whichever
        // framebuffer was bound before.
        ES1Renderer::framebufferFunctions().bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
        surface.drawImage(*frame);
        surface.swap();
        const CGSize pixels = director->displaySizeInPixels();
        glViewport(0, 0, GLsizei(pixels.width), GLsizei(pixels.height));
        director->setAlphaBlending(true);
        // Hands the director its own setting back so that it is applied again after the window
        // drawing.
        director->setDepthTest(director->depthTestEnabled());
    };
    return makeRef<EAGLContext>(std::move(backend));
}

EAGLContext::~EAGLContext()
{
    if (t_current == this)
        t_current = nullptr;
}

EAGLContext* EAGLContext::currentContext()
{
    return t_current;
}

// Null just forgets the thread's context, without a platform call. If a context cannot be made
// current, the one remembered before stays.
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
    // An empty callback counts as failure, since calling an empty std::function would throw.
    return m_window.makeCurrent && m_window.makeCurrent();
}

bool EAGLContext::renderbufferStorage_fromDrawable(uint32_t format, uint32_t width, uint32_t height)
{
    ES1Renderer::framebufferFunctions().renderbufferStorage(
        GL_RENDERBUFFER_OES, format, GLsizei(width), GLsizei(height));
    return glGetError() == GL_NO_ERROR;
}

bool EAGLContext::presentRenderbuffer(uint32_t framebuffer, uint32_t width, uint32_t height)
{
    if (m_window.present)
        m_window.present(framebuffer, width, height);
    return true;
}
