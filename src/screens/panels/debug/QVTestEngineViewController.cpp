/*
 * Runs a single engine scene inside an ordinary view controller. loadView builds a GL view and its
 * host view, viewDidLoad builds the scene, and viewWillAppear points the shared director at both,
 * so each step relies on the one before it. The frame measured at construction sizes the view, the
 * scene and the projection alike. Leaving the screen releases textures but does not stop the scene
 * in the director.
 */
#include "screens/panels/debug/QVTestEngineViewController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Screen.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/director/EAGLContext.h"
#include "view/engine/director/EAGLViewScene.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/engine/textures/CCTextureCache.h"

using namespace platform;

namespace {

constexpr uint32_t kDepth16 = 0x81A5; // a 16-bit depth buffer

} // namespace

QV_DEFINE_CLASS(QVTestEngineViewController, QVViewController, builder)
{
}

QVTestEngineViewController::QVTestEngineViewController()
    : m_viewFrame(Screen::mainScreen().landscapeBounds())
{
}

QVTestEngineViewController::~QVTestEngineViewController() = default;

void QVTestEngineViewController::loadView()
{
    Ref<View> root = makeRef<View>(m_viewFrame);
    root->setBackgroundColor(blackColor());
    root->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    CCDirector* director = CCDirector::sharedDirector();
    // Passing the director's context as sharegroup lets both GL views use the same textures.
    // Without a director view the new one gets a context of its own.
    EAGLView* directorView = director ? director->openGLView() : nullptr;
    const CGRect frame = CGRectMake(0, 0, m_viewFrame.size.width, m_viewFrame.size.height);
    m_glView
        = EAGLView::viewWithFrame_pixelFormat_depthFormat_preserveBackbuffer_sharegroup_multiSampling_numberOfSamples(
            frame, "EAGLColorFormatRGB565", kDepth16, false, directorView ? directorView->context() : nullptr, false,
            0);
    if (m_glView) {
        // Only fills a gap here; a view the director already has stays in place until
        // viewWillAppear swaps it.
        if (director && !director->openGLView())
            director->setOpenGLView(m_glView);
        Ref<GLSceneView> sceneView = makeRef<GLSceneView>(Rect { { 0, 0 }, m_viewFrame.size });
        m_glScene = EAGLViewScene::sceneWithView(*m_glView);
        sceneView->setScene(m_glScene.get());
        root->addSubview(*sceneView);
        // Cleared and shown once, so nothing stale flashes before the scene runs.
        m_glView->becomeRenderTarget();
        m_glView->swapBuffers();
    }
    setView(root.get());
}

void QVTestEngineViewController::viewDidLoad()
{
    QVViewController::viewDidLoad();
    loadScene();
}

// Each call builds a new scene, which the director picks up only at the next viewWillAppear. If
// the picture can't be loaded the scene stays empty but can still run.
void QVTestEngineViewController::loadScene()
{
    m_scene = CCScene::node();
    m_scene->setContentSize(CGSizeMake(m_viewFrame.size.width, m_viewFrame.size.height));
    m_scene->setAnchorPoint(CGPointMake(0, 0));
    m_scene->setPosition(CGPointMake(0, 0));
    if (Ref<CCSprite> horse = CCSprite::spriteWithFile("horse.png")) {
        horse->setPosition(CGPointMake(800, 712));
        m_scene->addChild(horse);
    }
}

void QVTestEngineViewController::viewWillAppear(bool animated)
{
    QVViewController::viewWillAppear(animated);
    CCDirector* director = CCDirector::sharedDirector();
    if (!director || !m_glView)
        return;
    m_glView->becomeRenderTarget();
    director->setOpenGLView(m_glView);
    director->reshapeProjection(CGSizeMake(m_viewFrame.size.width, m_viewFrame.size.height));
    RunLoop::performOnMainThread([this] { loadTextures(); }, true);
    // The scene may still be running from an earlier visit, as disappearing does not stop it;
    // handing it over again is skipped.
    if (director->runningScene() == m_scene.get())
        return;
    if (director->runningScene())
        director->replaceScene(m_scene);
    else
        director->runWithScene(m_scene);
}

void QVTestEngineViewController::viewDidDisappear(bool animated)
{
    QVViewController::viewDidDisappear(animated);
    // The order matters: the subclass drops its own references first, then unused frames go, since
    // frames hold on to their textures, and only then do those textures count as unused.
    unloadTextures();
    CCSpriteFrameCache::sharedSpriteFrameCache()->removeUnusedSpriteFrames();
    CCTextureCache::sharedTextureCache()->removeUnusedTextures();
}
