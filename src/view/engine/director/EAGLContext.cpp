#include "view/engine/director/EAGLContext.h"

#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLFramebuffer.h"
#include "platform/gl/WindowSurface.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/EAGLView.h"
#include "view/engine/director/EAGLViewHost.h"
#include "view/engine/director/ES1Renderer.h"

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

namespace {

// The director whose frames the window shows and the view they are drawn into.
EAGLView* directorFrameView(CCDirectorIOS*& director)
{
    director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector());
    if (!director || !director->openGLView())
        return nullptr;
    EAGLView* view = director->viewHost() ? director->viewHost()->frameView(*director) : director->openGLView();
    return view && view->renderer() ? view : nullptr;
}

platform::WindowSurface::FrameTurn turnOf(const CCDirectorIOS& director)
{
    switch (director.deviceOrientation()) {
    case kCCDeviceOrientationLandscapeLeft:
        return platform::WindowSurface::FrameTurn::LandscapeLeft;
    case kCCDeviceOrientationLandscapeRight:
        return platform::WindowSurface::FrameTurn::LandscapeRight;
    case kCCDeviceOrientationPortraitUpsideDown:
        return platform::WindowSurface::FrameTurn::UpsideDown;
    default:
        return platform::WindowSurface::FrameTurn::Upright;
    }
}

// The director's own GL state back after the window's drawing.
void restoreDirectorState(CCDirectorIOS& director, EAGLView& view)
{
    platform::glFramebufferFunctions().bindFramebuffer(GL_FRAMEBUFFER_OES,
        view.multiSampling() ? view.renderer()->msaaFrameBuffer() : view.renderer()->defaultFrameBuffer());
    const CGSize pixels = director.displaySizeInPixels();
    glViewport(0, 0, GLsizei(pixels.width), GLsizei(pixels.height));
    director.setAlphaBlending(true);
    director.setDepthTest(director.depthTestEnabled());
}

// The view's picture into the window: from its colour texture where it draws into one,
// else copied from its framebuffer.
void drawViewIntoWindow(EAGLView& view, uint32_t width, uint32_t height, platform::WindowSurface::FrameTurn turn,
    platform::WindowSurface& surface)
{
    ES1Renderer& renderer = *view.renderer();
    const CGSize backing = renderer.backingSize();
    if (renderer.colorTexture() && uint32_t(backing.width) == width && uint32_t(backing.height) == height)
        surface.drawTexture(renderer.colorTexture(), width, height, width, height, turn);
    else
        surface.drawFramebuffer(renderer.defaultFrameBuffer(), width, height, turn);
}

} // namespace

bool EAGLContext::drawDirectorFrame(platform::WindowSurface& surface)
{
    CCDirectorIOS* director = nullptr;
    EAGLView* view = directorFrameView(director);
    if (!view)
        return false;
    const CGSize size = view->surfaceSize();
    drawViewIntoWindow(*view, uint32_t(size.width), uint32_t(size.height), turnOf(*director), surface);
    restoreDirectorState(*director, *view);
    return true;
}

Ref<EAGLContext> EAGLContext::windowContext(platform::WindowSurface& surface)
{
    WindowBackend backend;
    backend.makeCurrent = [&surface] { return surface.makeCurrent(); };
    // The director's frame, drawn from its framebuffer into the window's surface on the
    // GPU and shown; a GL view that is not the director's frame view shows nothing.
    backend.present = [&surface](uint32_t framebuffer, uint32_t width, uint32_t height) {
        CCDirectorIOS* director = nullptr;
        EAGLView* view = directorFrameView(director);
        if (!view || view->renderer()->defaultFrameBuffer() != framebuffer)
            return;
        drawViewIntoWindow(*view, width, height, turnOf(*director), surface);
        surface.swap();
        restoreDirectorState(*director, *view);
    };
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

bool EAGLContext::presentRenderbuffer(uint32_t framebuffer, uint32_t width, uint32_t height)
{
    if (m_window.present && m_showsFrames)
        m_window.present(framebuffer, width, height);
    return true;
}
