#include "view/engine/director/EAGLViewHost.h"

#include "view/engine/director/CCDirectorIOS.h"

#include <utility>

EAGLViewHost::EAGLViewHost(platform::Window& window, platform::GLSceneView& sceneView, EAGLView& glView)
    : m_window(window)
    , m_sceneView(sceneView)
    , m_scene(EAGLViewScene::sceneWithView(glView))
{
    m_sceneView->setScene(m_scene.get());
}

namespace {

// The longest a picture stays on the screen without being drawn again. Every change the
// views' summary and the scene's comparison see is drawn at once: this only bounds how long
// a change they miss stays unshown (each such frame is drawn whole, most of the window's
// work at rest when it came twice a second).
constexpr double kUnchangedRedrawInterval = 2.0;

} // namespace

void EAGLViewHost::purge()
{
    if (m_compositor)
        m_compositor->purge();
    m_compositor = nullptr;
    m_shownSignature.reset();
    m_shownViewsSignature.reset();
    m_shownMoving.clear();
}

std::optional<std::vector<platform::Compositor::DrawnPart>> EAGLViewHost::viewsChangedParts(double now) const
{
    if (!m_compositor || !m_shownViewsSignature || now - m_shownWholeAt >= kUnchangedRedrawInterval
        || now < m_shownWholeAt)
        return std::nullopt;
    std::vector<const platform::View*> movedBefore;
    movedBefore.reserve(m_shownMoving.size());
    for (const platform::Compositor::MovingView& moved : m_shownMoving)
        movedBefore.push_back(moved.view);
    std::vector<platform::Compositor::MovingView> moving;
    if (m_compositor->viewsSignature(*m_window, movedBefore, moving) != m_shownViewsSignature)
        return std::nullopt;
    // Where each moving view lay in the frame shown, and where it lies now.
    std::vector<platform::Compositor::DrawnPart> parts;
    for (const std::vector<platform::Compositor::MovingView>* list : { &m_shownMoving, &std::as_const(moving) }) {
        for (const platform::Compositor::MovingView& moved : *list) {
            if (moved.box.width > 0 && moved.box.height > 0)
                parts.push_back(moved.box);
        }
    }
    return parts;
}

void EAGLViewHost::setDrawnPart(const std::optional<platform::Compositor::DrawnPart>& part)
{
    if (m_compositor)
        m_compositor->setDrawnPart(part);
}

bool EAGLViewHost::showsTheLastFrameShown(double now) const
{
    if (!m_compositor || !m_shownSignature || now - m_shownAt >= kUnchangedRedrawInterval || now < m_shownAt)
        return false;
    return m_compositor->shownFrameSignature(*m_window) == m_shownSignature;
}

void EAGLViewHost::noteFrameComposed(bool shown, bool whole, double now)
{
    m_shownSignature.reset();
    if (!shown || !m_compositor) {
        m_shownViewsSignature.reset();
        m_shownMoving.clear();
        return;
    }
    m_shownSignature = m_compositor->shownFrameSignature(*m_window);
    m_shownAt = now;
    // The views moving now, where this frame shows them (one that stopped is where it stays).
    m_shownViewsSignature = m_compositor->viewsSignature(*m_window, {}, m_shownMoving);
    if (whole)
        m_shownWholeAt = now;
}

EAGLView* EAGLViewHost::frameView(const CCDirectorIOS& director) const
{
    return m_frameView ? m_frameView.get() : director.openGLView();
}

void EAGLViewHost::composeFrame(CCDirectorIOS& director)
{
    EAGLView* glView = frameView(director);
    if (!glView)
        return;
    // Into a window's framebuffer the window is drawn as the player sees it; into the GL
    // view's own, turned as the device holds the view.
    const bool intoWindow = director.drawsIntoWindow();
    CGSize pixels = intoWindow ? director.windowFramebufferSize() : glView->surfaceSize();
    auto width = uint32_t(pixels.width), height = uint32_t(pixels.height);
    const float windowPoints = m_window->bounds().size.width;
    float scale = intoWindow && windowPoints > 0 ? pixels.width / windowPoints : glView->contentScaleFactor();
    if (!m_compositor || scale != m_scale) {
        purge();
        m_compositor = makeRef<platform::Compositor>(width, height, scale);
        m_scale = scale;
    } else if (width != m_pixelWidth || height != m_pixelHeight) {
        // The views' pictures stay: frames may go into the window and into the GL view in turn.
        m_compositor->setFramebufferSize(width, height);
    }
    m_pixelWidth = width;
    m_pixelHeight = height;
    // Where a point of the screen as the player sees it lies on the framebuffer (points
    // from the top left), the inverse of the turn the director's read-back makes.
    CGSize surface = glView->bounds().size;
    platform::AffineTransform turn;
    switch (intoWindow ? kCCDeviceOrientationPortrait : director.deviceOrientation()) {
    case kCCDeviceOrientationLandscapeLeft:
        turn = { 0, 1, -1, 0, surface.width, 0 };
        break;
    case kCCDeviceOrientationLandscapeRight:
        turn = { 0, -1, 1, 0, 0, surface.height };
        break;
    case kCCDeviceOrientationPortraitUpsideDown:
        turn = { -1, 0, 0, -1, surface.width, surface.height };
        break;
    default:
        break;
    }
    m_compositor->setRootTransform(turn);
    Ref<EAGLViewHost> protect { *this };
    m_compositor->renderWindow(*m_window);
    // Back to the director's own state for whatever draws next.
    director.setProjection(director.projection());
    director.setAlphaBlending(true);
    director.setDepthTest(director.depthTestEnabled());
}
