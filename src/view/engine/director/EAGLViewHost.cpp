#include "view/engine/director/EAGLViewHost.h"

#include "view/engine/director/CCDirectorIOS.h"

EAGLViewHost::EAGLViewHost(platform::Window& window, platform::GLSceneView& sceneView, EAGLView& glView)
    : m_window(window)
    , m_sceneView(sceneView)
    , m_scene(EAGLViewScene::sceneWithView(glView))
{
    m_sceneView->setScene(m_scene.get());
}

void EAGLViewHost::purge()
{
    if (m_compositor)
        m_compositor->purge();
    m_compositor = nullptr;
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
    CGSize pixels = glView->surfaceSize();
    auto width = uint32_t(pixels.width), height = uint32_t(pixels.height);
    float scale = glView->contentScaleFactor();
    if (!m_compositor || width != m_pixelWidth || height != m_pixelHeight || scale != m_scale) {
        purge();
        m_compositor = makeRef<platform::Compositor>(width, height, scale);
        m_pixelWidth = width;
        m_pixelHeight = height;
        m_scale = scale;
    }
    // Where a point of the screen as the player sees it lies on the framebuffer (points
    // from the top left), the inverse of the turn the director's read-back makes.
    CGSize surface = glView->bounds().size;
    platform::AffineTransform turn;
    switch (director.deviceOrientation()) {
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
