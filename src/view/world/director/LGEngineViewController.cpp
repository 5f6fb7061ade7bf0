#include "view/world/director/LGEngineViewController.h"

#include "base/core/LLogger.h"
#include "platform/gl/GL.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/EAGLViewHost.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/engine/textures/CCTextureCache.h"
#include "view/world/director/LGDirector.h"

namespace {

CGRect engineControllerScreenBounds()
{
    return platform::Screen::mainScreen().landscapeBounds();
}

// Whether a GL view covers the whole window, as the device holds it or turned.
bool fillsWindow(const EAGLView& glView, const platform::Window& window)
{
    CGSize view = glView.bounds().size;
    CGSize shown = window.bounds().size;
    return (view.width == shown.width && view.height == shown.height)
        || (view.width == shown.height && view.height == shown.width);
}

} // namespace

LGEngineViewController::LGEngineViewController(std::string nibName)
    : platform::ViewController(std::move(nibName))
    , m_viewFrame(engineControllerScreenBounds())
{
}

LGEngineViewController::~LGEngineViewController() = default;

void LGEngineViewController::loadView()
{
    auto view = makeRef<platform::View>(m_viewFrame);
    view->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight
        | platform::ViewAutoresizingFlexibleLeftMargin | platform::ViewAutoresizingFlexibleRightMargin
        | platform::ViewAutoresizingFlexibleTopMargin | platform::ViewAutoresizingFlexibleBottomMargin);
    view->setBackgroundColor(platform::Color { 0, 0, 0, 1 });
    view->setUserInteractionEnabled(true);
    view->setAutoresizesSubviews(true);

    auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector());
    Ref<EAGLView> directorView(director ? director->openGLView() : nullptr);
    // The GL surface is held as the device holds it: portrait, turned by the director.
    const CGRect bounds = view->bounds();
    const bool landscape = director && (director->deviceOrientation() == 3 || director->deviceOrientation() == 4);
    const CGRect surface = landscape && !LGDirector::supportsUIKitOpenGLAutoRotation()
        ? CGRectMake(0, 0, bounds.size.height, bounds.size.width)
        : bounds;
    // The same depth (and stencil) as the director's own view.
    const uint32_t depth = directorView ? directorView->depthFormat() : ES1Renderer::depthFormatWithStencil();
    m_glView
        = EAGLView::viewWithFrame_pixelFormat_depthFormat_preserveBackbuffer_sharegroup_multiSampling_numberOfSamples(
            surface, kEAGLColorFormat565, depth, false, directorView.get(), false, 0);
    if (m_glView && directorView)
        m_glView->setContentScaleFactor(directorView->contentScaleFactor());
    if (m_glView && director && !directorView)
        director->setOpenGLView(m_glView);
    if (m_glView
        && platform::Application::sharedApplication().applicationState() == platform::ApplicationState::Active) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_glView->swapBuffers();
    }
    m_sceneView = makeRef<platform::GLSceneView>(bounds);
    m_sceneView->setAutoresizingMask(
        platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
    // The scene takes every finger: the world's pinch on this view needs two.
    m_sceneView->setMultipleTouchEnabled(true);
    view->addSubview(*m_sceneView);
    setView(view.get());
}

void LGEngineViewController::loadScene()
{
    if (m_scene)
        return;
    m_scene = CCScene::node();
    m_scene->setContentSize(view()->bounds().size);
    m_scene->setAnchorPoint(CGPointZero);
    m_scene->setPosition(CGPointZero);
}

void LGEngineViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    loadScene();
}

void LGEngineViewController::viewDidUnload()
{
    platform::ViewController::viewDidUnload();
    m_glView = nullptr;
    m_windowGlView = nullptr;
    m_sceneView = nullptr;
    m_scene = nullptr;
}

void LGEngineViewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector());
    if (!director)
        return;
    if (m_glView) {
        // The window's own GL view, if the director showed one, takes the window's frames.
        if (EAGLView* shown = director->openGLView(); shown && shown != m_glView.get())
            m_windowGlView = Ref<EAGLView>(shown);
        if (auto* worldDirector = dynamic_cast<LGDirector*>(director)) {
            Ref<EAGLView> glView = m_glView;
            worldDirector->doAfterNextDrawScene([glView] { glView->becomeRenderTarget(); });
        }
        director->setOpenGLView(m_glView);
        // The scene may enter before the view joins its window and is hosted: what it
        // puts on the GL view's view (the world's pinch, say) goes on this one.
        director->setSceneView(m_sceneView.get());
        director->reshapeProjection(m_viewFrame.size);
        hostInWindow(*director);
    }
    loadTextures();
    // A scene run or pushed since the last frame runs from the next one: until then it is
    // the director's next scene, and a second screen shown meanwhile goes over it.
    CCScene* current = director->nextScene() ? director->nextScene() : director->runningScene();
    if (!m_scene || current == m_scene.get())
        return;
    if (current) {
        if (m_pushMyScene)
            director->pushScene(m_scene);
        else
            director->replaceScene(m_scene);
    } else {
        director->runWithScene(m_scene);
    }
}

void LGEngineViewController::viewDidAppear(bool animated)
{
    platform::ViewController::viewDidAppear(animated);
    // The view may have joined its window only after the will-appear call.
    if (auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector()))
        hostInWindow(*director);
}

void LGEngineViewController::hostInWindow(CCDirectorIOS& director)
{
    platform::Window* window = isViewLoaded() ? view()->window() : nullptr;
    if (!window || !m_sceneView || !m_glView || director.openGLView() != m_glView.get())
        return;
    if (EAGLViewHost* host = director.viewHost(); host && &host->sceneView() == m_sceneView.get())
        return;
    // Shown in a window, the director's frames composite the window around the scene.
    if (!fillsWindow(*m_glView, *window) && m_windowGlView && fillsWindow(*m_windowGlView, *window)) {
        director.setViewHost(
            EAGLViewHost::hostWithWindow_sceneView_glView_frameView(*window, *m_sceneView, *m_glView, *m_windowGlView));
        return;
    }
    director.setViewHost(EAGLViewHost::hostWithWindow_sceneView_glView(*window, *m_sceneView, *m_glView));
}

void LGEngineViewController::viewDidDisappear(bool animated)
{
    platform::ViewController::viewDidDisappear(animated);
    if (!m_keepUnusedTexturesInCache) {
        unloadTextures();
        CCSpriteFrameCache::sharedSpriteFrameCache()->removeUnusedSpriteFrames();
        CCTextureCache::sharedTextureCache()->removeUnusedTextures();
    }
    auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector());
    if (!director)
        return;
    if (EAGLViewHost* host = director->viewHost(); host && &host->sceneView() == m_sceneView.get())
        director->setViewHost(nullptr);
    if (director->sceneView() == m_sceneView.get())
        director->setSceneView(nullptr);
    m_windowGlView = nullptr;
    if (m_scene && director->runningScene() == m_scene.get())
        director->popScene();
}
