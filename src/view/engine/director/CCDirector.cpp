/*
 * Implements what the director kinds share: one director in a shared slot, the scene stack, the
 * frame clock, GL defaults and teardown. Scene calls change the stack at once but only mark a
 * scene as pending; setNextScene later makes it the running one and sends the exit and enter
 * calls. Depth test and projection chosen before a view exists are stored, and setOpenGLView
 * applies them through setGLDefaultValues. Pausing swaps the frame interval, so its effect on the
 * loop depends on the subclass's setAnimationInterval.
 */
#include "view/engine/director/CCDirector.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/gl/GL.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/director/CCConfiguration.h"
#include "view/engine/director/CCDirectorDisplayLink.h"
#include "view/engine/director/CCDirectorFast.h"
#include "view/engine/director/CCDirectorFastThreaded.h"
#include "view/engine/director/CCDirectorTimer.h"
#include "view/engine/director/CCRenderingServices.h"
#include "view/engine/director/EAGLView.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/engine/labels/CCLabelProtocol.h"
#include "view/engine/layers/CCScene.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/textures/CCTexture2D.h"
#include "view/engine/textures/CCTextureCache.h"

namespace {

// A shared slot (never destroyed, emptied by the data reset): a scene still running at exit
// is not torn down after the scheduler and action manager it calls into have gone.
Ref<CCDirector>& sharedDirectorSlot()
{
    static platform::SharedSlot<Ref<CCDirector>> slot;
    return slot.value();
}

} // namespace

CCDirector* CCDirector::sharedDirector()
{
    // The slot is read again after setDirectorType, so it is the chosen kind's own sharedDirector
    // that has to fill it.
    if (!sharedDirectorSlot())
        setDirectorType(defaultDirector());
    return sharedDirectorSlot().get();
}

CCDirector* CCDirector::currentDirector()
{
    return sharedDirectorSlot().get();
}

void CCDirector::setSharedDirector(const Ref<CCDirector>& director)
{
    if (director.get() == sharedDirectorSlot().get())
        return;
    // Holding the old director in a local delays its possible destruction until the new one is in
    // the slot. Passing null empties the slot.
    Ref<CCDirector> old = std::move(sharedDirectorSlot());
    sharedDirectorSlot() = director;
}

// The display-link and both main-loop kinds make a director only when none is current. Once one
// exists, asking for another of these kinds changes nothing and still returns true.
bool CCDirector::setDirectorType(int32_t type)
{
    switch (type) {
    case kCCDirectorTypeNSTimer:
        CCDirectorTimer::sharedDirector();
        return true;
    case kCCDirectorTypeDisplayLink: {
        std::string version = platform::DeviceProfile::current().systemVersion;
        // Packed numbers compare correctly where strings would not: "10.0" becomes 0x0A000000,
        // above 0x03010000 for "3.1", although as text it sorts before it.
        if (CCConfiguration::versionNumberFromString(version) < CCConfiguration::versionNumberFromString("3.1"))
            return false;
        CCDirectorDisplayLink::sharedDirector();
        return true;
    }
    case kCCDirectorTypeMainLoop:
        CCDirectorFast::sharedDirector();
        return true;
    case kCCDirectorTypeThreadMainLoop:
        CCDirectorFastThreaded::sharedDirector();
        return true;
    default:
        QV_ASSERT(false, "Unknown director type");
        return true;
    }
}

CCDirector::CCDirector()
    : m_runningThread(std::this_thread::get_id())
{
    // A director can be constructed only while the slot is empty, so a replacement needs the slot
    // cleared first.
    QV_ASSERT(!sharedDirectorSlot(), "Attempted to allocate a second instance of a singleton.");
    m_scenesStack.reserve(10);
}

CCDirector::~CCDirector() = default;

void CCDirector::runWithScene(const Ref<CCScene>& scene)
{
    QV_ASSERT(scene, "Argument must be non-nil");
    QV_ASSERT(
        !m_runningScene, "You can't run an scene if another Scene is running. Use replaceScene or pushScene instead");
    pushScene(scene);
    startAnimation();
}

void CCDirector::pushScene(const Ref<CCScene>& scene)
{
    QV_ASSERT(scene, "Argument must be non-nil");
    // The scene underneath stays on the stack to be returned to, so it gets onExit but no cleanup.
    m_sendCleanupToScene = false;
    m_scenesStack.push_back(scene);
    // A plain pointer is enough here: the stack's reference keeps the scene alive until
    // setNextScene takes its own.
    m_nextScene = scene.get();
}

void CCDirector::replaceScene(const Ref<CCScene>& scene)
{
    QV_ASSERT(scene, "Argument must be non-nil");
    QV_ASSERT(!m_scenesStack.empty(), "replaceScene needs a scene on the stack");
    m_sendCleanupToScene = true;
    // Only the top entry changes: with A and B stacked, replacing with C leaves A and C, and a
    // later pop returns to A. If B is running, m_runningScene keeps it alive until the switch.
    m_scenesStack.back() = scene;
    m_nextScene = scene.get();
}

void CCDirector::popScene()
{
    QV_ASSERT(m_runningScene, "A running Scene is needed");
    m_scenesStack.pop_back();
    // Popping the last scene ends the director immediately, not at the next frame.
    if (m_scenesStack.empty()) {
        end();
        return;
    }
    m_sendCleanupToScene = true;
    m_nextScene = m_scenesStack.back().get();
}

void CCDirector::setNextScene()
{
    // A scene must be pending when this is called. The reference keeps it alive even if the exit
    // calls below change the stack.
    Ref<CCScene> next { m_nextScene };
    bool runningIsTransition = m_runningScene && m_runningScene->isTransitionScene();
    bool nextIsTransition = next->isTransitionScene();
    // An incoming transition leaves the old scene without onExit or cleanup here, as that scene
    // may still be shown while the transition plays.
    if (!nextIsTransition && m_runningScene) {
        m_runningScene->onExit();
        if (m_sendCleanupToScene)
            m_runningScene->cleanup();
    }
    m_runningScene = next;
    // Cleared before the enter calls, so a scene change requested from onEnter stays pending for
    // the next switch.
    m_nextScene = nullptr;
    CCNode::noteSceneDrawingChanged();
    // The scene after a transition gets no enter calls here; this relies on the transition having
    // sent them. Going from A through transition T to B, the first switch enters T, and the second
    // exits T and leaves B alone.
    if (!runningIsTransition) {
        m_runningScene->onEnter();
        m_runningScene->onEnterTransitionDidFinish();
    }
}

void CCDirector::setNotificationNode(const Ref<CCNode>& node)
{
    m_notificationNode = node;
}

void CCDirector::pause()
{
    // A second pause would save the paused interval as the old one, and resume would then restore
    // 0.25 instead of, say, 1/60.
    if (m_isPaused)
        return;
    m_oldAnimationInterval = m_animationInterval;
    m_isPaused = true;
    setAnimationInterval(pausedAnimationInterval());
}

void CCDirector::resume()
{
    if (!m_isPaused)
        return;
    setAnimationInterval(m_oldAnimationInterval);
    m_lastUpdate = platform::Clock::shared().now();
    m_isPaused = false;
    m_dt = 0;
    // The first frame after resuming must not count the paused time either.
    m_nextDeltaTimeZero = true;
}

void CCDirector::calculateDeltaTime()
{
    double now = platform::Clock::shared().now();
    if (m_nextDeltaTimeZero) {
        m_dt = 0;
        m_nextDeltaTimeZero = false;
    } else {
        // Whole, however long the stall: what runs on the scheduler catches up in one step.
        m_dt = std::max(ccTime(now - m_lastUpdate), 0.0f);
    }
    // Updated on both paths, so time skipped by the zero flag is not charged to the following
    // frame. A clock reading earlier than the last one gives a delta of 0, never a negative step.
    m_lastUpdate = now;
}

void CCDirector::setOpenGLView(const Ref<EAGLView>& view)
{
    QV_ASSERT(view, "OpenGLView must be non-nil");
    if (view.get() == m_openGLView.get())
        return;
    m_openGLView = view;
    m_winSizeInPoints = view->bounds().size;
    m_winSizeInPixels = m_winSizeInPoints;
    // Comes after the sizes are stored, because setProjection is virtual and an override may read
    // them.
    setGLDefaultValues();
}

void CCDirector::setGLDefaultValues()
{
    QV_ASSERT(m_openGLView, "openGLView_ must be initialized");
    setAlphaBlending(true);
    setDepthTest(m_depthTestEnabled);
    setProjection(m_projection);
    glClearColor(0, 0, 0, 1);
    // The label survives a change of view; end() drops it, and the next view set-up makes it
    // again.
    if (!m_FPSLabel)
        createFPSLabel();
}

void CCDirector::createFPSLabel()
{
    Ref<CCRenderingServices> services = platform::Services::get<CCRenderingServices>();
    // The default alpha format is shared by all texture loading, so it is changed only while the
    // label is made and then put back.
    TexturePixelFormat previous = CCTexture2D::defaultAlphaPixelFormat();
    CCTexture2D::setDefaultAlphaPixelFormat(kTexturePixelFormat_RGBA4444);
    m_FPSLabel = services->labelAtlas("00.0", "fps_images.png", 16, 24, '.');
    CCTexture2D::setDefaultAlphaPixelFormat(previous);
}

void CCDirector::setAlphaBlending(bool on)
{
    if (on) {
        glEnable(GL_BLEND);
        // The source factor is GL_ONE because colours are expected to be premultiplied by alpha.
        // Half-transparent white, stored as 0.5, over a background of 0.4 gives 0.5 + 0.4 * 0.5 =
        // 0.7.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
}

void CCDirector::setDepthTest(bool on)
{
    m_depthTestEnabled = on;
    // Without a view there is no context yet; setting up the view applies it.
    if (!m_openGLView)
        return;
    if (on) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        // With GL_LEQUAL, something drawn later at the same depth covers what was drawn before it.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void CCDirector::setProjection(int32_t projection)
{
    m_projection = projection;
}

void CCDirector::setProjectionDelegate(CCProjectionProtocol* delegate)
{
    m_projectionDelegate = delegate;
    // The cast finds the object behind the interface so that it can be retained. A delegate that
    // is not a platform::Object leaves this reference null, and its owner must then keep it alive.
    m_projectionDelegateObject = Ref<platform::Object>(dynamic_cast<platform::Object*>(delegate));
}

float CCDirector::getZEye() const
{
    // Uses the height in pixels, not points: 320 gives about 276.7.
    return m_winSizeInPixels.height / 1.1566f;
}

void CCDirector::reshapeProjection(CGSize size)
{
    m_winSizeInPoints = size;
    m_winSizeInPixels = size;
    setProjection(m_projection);
}

void CCDirector::end()
{
    // The calls below can drop the last outside reference to this director, which must live until
    // the function returns.
    Ref<CCDirector> protect { *this };
    if (m_runningScene) {
        // Moved out first, so the exit and cleanup calls already see no running scene.
        Ref<CCScene> leaving = std::move(m_runningScene);
        leaving->onExit();
        leaving->cleanup();
    }
    // Reset before the stack is cleared, since the stack may hold the last reference to the scene
    // it points at.
    m_nextScene = nullptr;
    m_scenesStack.clear();
    stopAnimation();
    m_FPSLabel = nullptr;
    m_projectionDelegate = nullptr;
    m_projectionDelegateObject = nullptr;
    platform::Services::get<CCRenderingServices>()->purgeCachesAtEnd();
    CCScheduler::purgeSharedScheduler();
    CCActionManager::purgeSharedManager();
    // Last of the caches: what the scheduler and the actions held has let go of its textures.
    CCTextureCache::purgeSharedTextureCache();
    // Released after the caches, since deleting GL textures needs a current context, which the
    // view may hold.
    m_openGLView = nullptr;
}

void CCDirector::purgeCachedData()
{
    // Runs first so that textures held only by these caches count as unused in the next call.
    platform::Services::get<CCRenderingServices>()->purgeCachedData();
    CCTextureCache::sharedTextureCache()->removeUnusedTextures();
}

void CCDirector::showFPS()
{
    ++m_frames;
    m_accumDt += m_dt;
    // The rate is an average over just more than a tenth of a second: frames of 0.03 s reach 0.12
    // after four, giving 4 / 0.12 = 33.3. The strict test also keeps the divisor above zero.
    if (m_accumDt > 0.1f) {
        m_frameRate = float(m_frames) / m_accumDt;
        m_frames = 0;
        m_accumDt = 0;
        if (auto* label = dynamic_cast<CCLabelProtocol*>(m_FPSLabel.get()))
            label->setString(platform::stringWithFormat("%.1f", double(m_frameRate)));
    }
    if (m_FPSLabel)
        m_FPSLabel->draw();
}

CCDirector* CCDirector::lorvexDirector()
{
    return lorvexDirector(makeRef<CCDirectorDisplayLink>());
}

namespace {

platform::SharedSlot<bool>& glFollowsAutoRotation()
{
    static platform::SharedSlot<bool> slot { platform::SharedSlotScope::Process };
    return slot;
}

} // namespace

bool CCDirector::supportsUIKitOpenGLAutoRotation()
{
    return glFollowsAutoRotation().value();
}

void CCDirector::setSupportsUIKitOpenGLAutoRotation(bool supported)
{
    glFollowsAutoRotation().value() = supported;
}

CCDirector* CCDirector::lorvexDirector(const Ref<CCDirectorIOS>& director)
{
    // Installed before the set-up, so code reached from it that asks for the shared director finds
    // this one.
    setSharedDirector(director);
    // A GL view that does not turn with the device: the director draws the game landscape.
    if (!supportsUIKitOpenGLAutoRotation())
        director->setDeviceOrientation(kCCDeviceOrientationLandscapeLeft);
    director->setAnimationInterval(1.0 / 60);
    // Without a view this only stores the flag, and setOpenGLView below issues the GL calls.
    director->setDepthTest(true);
    director->__lSetProjection(kCCDirectorProjection2D); // applied by the view's set-up
    CCTexture2D::PVRImagesHavePremultipliedAlpha(true);
    if (!director->openGLView()) {
        platform::Rect bounds = platform::DeviceProfile::current().screen.bounds;
        CGRect frame = CGRectMake(0, 0, float(bounds.size.width), float(bounds.size.height));
        // If either side is zero, the whole frame falls back to 320 by 480.
        if (frame.size.width <= 0 || frame.size.height <= 0)
            frame = CGRectMake(0, 0, 320, 480);
        platform::Expected<Ref<EAGLView>> view
            = EAGLView::makeView(frame, kEAGLColorFormat565, ES1Renderer::depthFormatWithStencil(), false, false, 0);
        if (view)
            director->setOpenGLView(*view);
        else
            LLOG_ERROR(LogGroup::Director, "CCDirector: no GL view: %@", view.error().description());
    }
    // Headless, a frame is seen only when read: the others run the game but are not drawn.
    // A window's frames are always drawn.
    director->setDrawsOnlyFramesRead(true);
    // glGetError returns and clears one recorded error per call, so it is repeated until none is
    // left.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        LLOG_ERROR(LogGroup::Director, "OpenGL error 0x%04X in %s\n", unsigned(error), "+[CCDirector lorvexDirector]");
    // The caller gets a borrowed pointer; the shared slot holds a reference.
    return director.get();
}
