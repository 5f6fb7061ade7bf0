/*
 * Holds the shared director and carries a scene from request to screen. Scene requests change the
 * stack and leave a plain pointer in nextScene_; setNextScene later makes that the running scene,
 * with the exit and enter calls that go with it. Pause and resume work through the frame interval
 * and the delta measured by calculateDeltaTime. Setting a view applies blending, depth test and
 * projection and makes the FPS label. Ending takes things down in order: scenes, frame driver,
 * caches, and the view last.
 */
#include "engine/CCDirector.h"

#include "core/LLogMacro.h"
#include "engine/CCConfiguration.h"
#include "engine/CCDirectorDisplayLink.h"
#include "engine/CCDirectorTimer.h"
#include "engine/CCLabelProtocol.h"
#include "engine/CCRenderingServices.h"
#include "engine/CCScheduler.h"
#include "engine/CCTexture2D.h"
#include "engine/CCTextureCache.h"
#include "engine/EAGLView.h"
#include "engine/ES1Renderer.h"
#include "engine/actions/CCActionManager.h"
#include "engine/actions/CCFollow.h"
#include "engine/layers/CCScene.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Format.h"
#include "platform/gl/GL.h"

namespace {

Ref<CCDirector> s_sharedDirector;

} // namespace

CCDirector* CCDirector::sharedDirector()
{
    // The call's result is ignored because the pointer returned below is read from
    // s_sharedDirector, which the timer class has to fill through setSharedDirector.
    if (!s_sharedDirector)
        CCDirectorTimer::sharedDirector();
    return s_sharedDirector.get();
}

CCDirector* CCDirector::currentDirector()
{
    return s_sharedDirector.get();
}

void CCDirector::setSharedDirector(const Ref<CCDirector>& director)
{
    if (director.get() == s_sharedDirector.get())
        return;
    // The old director is moved out first, so if this was its last reference it is destroyed on
    // return, when the new one is already in place.
    Ref<CCDirector> old = std::move(s_sharedDirector);
    s_sharedDirector = director;
}

bool CCDirector::setDirectorType(int32_t type)
{
    switch (type) {
    case kCCDirectorTypeNSTimer:
        CCDirectorTimer::sharedDirector();
        return true;
    case kCCDirectorTypeDisplayLink: {
        std::string version = platform::DeviceProfile::current().systemVersion;
        // The display link needs system version 3.1; on anything older the caller gets false and
        // no director is made.
        if (CCConfiguration::versionNumberFromString(version) < CCConfiguration::versionNumberFromString("3.1"))
            return false;
        CCDirectorDisplayLink::sharedDirector();
        return true;
    }
    case kCCDirectorTypeMainLoop:
    case kCCDirectorTypeThreadMainLoop:
        // Hand-run and threaded main loops would block or race the platform run loop,
        // which drives every frame here; only the timer and the display link exist.
        LLOG_ERROR("Director", "CCDirector: director type %d is not available", type);
        return false;
    default:
        QV_ASSERT(false, "Unknown director type");
        return true;
    }
}

CCDirector::CCDirector()
    : runningThread_(std::this_thread::get_id())
{
    // Holds for subclasses too: a director may only be constructed while none is registered, so
    // replacing one means clearing the shared reference first.
    QV_ASSERT(!s_sharedDirector, "Attempted to allocate a second instance of a singleton.");
    scenesStack_.reserve(10);
    // Following actions size the screen by the director that runs them.
    CCFollow::setWindowSizeProvider([] {
        // Uses currentDirector because sharedDirector would create a timer director just to answer
        // a size query.
        CCDirector* director = CCDirector::currentDirector();
        return director ? director->winSize() : CGSizeZero;
    });
}

CCDirector::~CCDirector() = default;

void CCDirector::runWithScene(const Ref<CCScene>& scene)
{
    QV_ASSERT(scene, "Argument must be non-nil");
    QV_ASSERT(
        !runningScene_, "You can't run an scene if another Scene is running. Use replaceScene or pushScene instead");
    // Only queues the scene; it becomes the running one when the first frame calls setNextScene.
    pushScene(scene);
    startAnimation();
}

void CCDirector::pushScene(const Ref<CCScene>& scene)
{
    QV_ASSERT(scene, "Argument must be non-nil");
    // The covered scene stays on the stack and can come back, so setNextScene must exit it without
    // cleaning it up.
    sendCleanupToScene_ = false;
    scenesStack_.push_back(scene);
    nextScene_ = scene.get();
}

void CCDirector::replaceScene(const Ref<CCScene>& scene)
{
    QV_ASSERT(scene, "Argument must be non-nil");
    QV_ASSERT(!scenesStack_.empty(), "replaceScene needs a scene on the stack");
    sendCleanupToScene_ = true;
    // Drops the stack's reference to the old scene, but runningScene_ still holds it if it is
    // running, so it lives until setNextScene exits it.
    scenesStack_.back() = scene;
    nextScene_ = scene.get();
}

void CCDirector::popScene()
{
    QV_ASSERT(runningScene_, "A running Scene is needed");
    scenesStack_.pop_back();
    // Popping the last scene ends the director, as there is nothing left to show.
    if (scenesStack_.empty()) {
        end();
        return;
    }
    sendCleanupToScene_ = true;
    nextScene_ = scenesStack_.back().get();
}

void CCDirector::setNextScene()
{
    // Owns the incoming scene from here on, so it survives even if the outgoing scene's onExit
    // changes the stack.
    Ref<CCScene> next { nextScene_ };
    bool runningIsTransition = runningScene_ && runningScene_->isTransitionScene();
    bool nextIsTransition = next->isTransitionScene();
    // Going from A to B through transition T takes two switches. In the first, A gets no onExit
    // here and T is entered; in the second, T is exited and B gets no enter calls here. Those
    // skipped calls are left to the transition, and making them here as well would run them twice.
    if (!nextIsTransition && runningScene_) {
        runningScene_->onExit();
        if (sendCleanupToScene_)
            runningScene_->cleanup();
    }
    runningScene_ = next;
    nextScene_ = nullptr;
    if (!runningIsTransition) {
        runningScene_->onEnter();
        runningScene_->onEnterTransitionDidFinish();
    }
}

void CCDirector::setNotificationNode(const Ref<CCNode>& node)
{
    notificationNode_ = node;
}

void CCDirector::pause()
{
    if (isPaused_)
        return;
    // The early return above protects this value: a second pause would otherwise save 0.25 and
    // resume would stay at four frames a second.
    oldAnimationInterval_ = animationInterval_;
    // Frames go on at four a second so the screen is still redrawn.
    setAnimationInterval(0.25);
    isPaused_ = true;
}

void CCDirector::resume()
{
    if (!isPaused_)
        return;
    setAnimationInterval(oldAnimationInterval_);
    lastUpdate_ = platform::Clock::shared().now();
    isPaused_ = false;
    dt = 0;
    // The first frame after resuming must not count the paused time either.
    nextDeltaTimeZero_ = true;
}

void CCDirector::calculateDeltaTime()
{
    double now = platform::Clock::shared().now();
    if (nextDeltaTimeZero_) {
        dt = 0;
        nextDeltaTimeZero_ = false;
    } else {
        // A clock that steps backwards gives 0 rather than a negative delta, and a 3 s stall is
        // cut to 0.25 s.
        dt = std::max(ccTime(now - lastUpdate_), 0.0f);
        if (dt > kCCDirectorMaxDeltaTime) {
            LLOG_DEBUG("Director", "frame delta %.3f s capped to %.3f s", double(dt), double(kCCDirectorMaxDeltaTime));
            dt = kCCDirectorMaxDeltaTime;
        }
    }
    lastUpdate_ = now;
}

void CCDirector::setOpenGLView(const Ref<EAGLView>& view)
{
    QV_ASSERT(view, "OpenGLView must be non-nil");
    if (view.get() == openGLView_.get())
        return;
    openGLView_ = view;
    // Sizes are stored before the GL defaults because the projection set there is built from them.
    winSizeInPoints_ = view->bounds().size;
    winSizeInPixels_ = winSizeInPoints_;
    setGLDefaultValues();
}

void CCDirector::setGLDefaultValues()
{
    QV_ASSERT(openGLView_, "openGLView_ must be initialized");
    setAlphaBlending(true);
    setDepthTest(depthTestEnabled_);
    setProjection(projection_);
    glClearColor(0, 0, 0, 1);
    if (!FPSLabel_)
        createFPSLabel();
}

void CCDirector::createFPSLabel()
{
    Ref<CCRenderingServices> services = platform::Services::get<CCRenderingServices>();
    TexturePixelFormat previous = CCTexture2D::defaultAlphaPixelFormat();
    CCTexture2D::setDefaultAlphaPixelFormat(kTexturePixelFormat_RGBA4444);
    FPSLabel_ = services->labelAtlas("00.0", "fps_images.png", 16, 24, '.');
    CCTexture2D::setDefaultAlphaPixelFormat(previous);
}

void CCDirector::setAlphaBlending(bool on)
{
    if (on) {
        glEnable(GL_BLEND);
        // This blend function expects colours already multiplied by their alpha.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
}

void CCDirector::setDepthTest(bool on)
{
    depthTestEnabled_ = on;
    // Without a view there is no context yet; setting up the view applies it.
    if (!openGLView_)
        return;
    if (on) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        // Equal depth passes, so of two nodes at the same z the one drawn later covers the earlier
        // one.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void CCDirector::setProjection(int32_t projection)
{
    projection_ = projection;
}

void CCDirector::setProjectionDelegate(CCProjectionProtocol* delegate)
{
    projectionDelegate_ = delegate;
    // A delegate that is not a platform::Object leaves this reference null; only the plain pointer
    // is kept then, and the caller must keep the delegate alive.
    projectionDelegateObject_ = Ref<platform::Object>(dynamic_cast<platform::Object*>(delegate));
}

float CCDirector::getZEye() const
{
    // For a height of 480 the eye is about 415 away, where a 60-degree view spans about 479 units,
    // so the z = 0 plane nearly fills the viewport.
    return winSizeInPixels_.height / 1.1566f;
}

void CCDirector::reshapeProjection(CGSize size)
{
    winSizeInPoints_ = size;
    winSizeInPixels_ = size;
    setProjection(projection_);
}

void CCDirector::end()
{
    // Scene exit code or the purges below may release the last outside reference to this director.
    Ref<CCDirector> protect { *this };
    if (runningScene_) {
        // Moved out before onExit, so a nested call to end finds no running scene and does not
        // exit it twice.
        Ref<CCScene> leaving = std::move(runningScene_);
        leaving->onExit();
        leaving->cleanup();
    }
    nextScene_ = nullptr;
    scenesStack_.clear();
    stopAnimation();
    FPSLabel_ = nullptr;
    projectionDelegate_ = nullptr;
    projectionDelegateObject_ = nullptr;
    platform::Services::get<CCRenderingServices>()->purgeCachesAtEnd();
    CCTextureCache::purgeSharedTextureCache();
    CCScheduler::purgeSharedScheduler();
    CCActionManager::purgeSharedManager();
    // Released after the scenes and caches, so their teardown runs while the view still exists.
    openGLView_ = nullptr;
}

void CCDirector::purgeCachedData()
{
    platform::Services::get<CCRenderingServices>()->purgeCachedData();
    CCTextureCache::sharedTextureCache()->removeUnusedTextures();
}

void CCDirector::showFPS()
{
    ++frames_;
    accumDt_ += dt;
    if (accumDt_ > 0.1f) {
        // Averages over more than 0.1 s to keep the label readable: four frames of 0.03 s give 4 /
        // 0.12, shown as 33.3.
        frameRate_ = float(frames_) / accumDt_;
        frames_ = 0;
        accumDt_ = 0;
        if (auto* label = dynamic_cast<CCLabelProtocol*>(FPSLabel_.get()))
            label->setString(platform::stringWithFormat("%.1f", double(frameRate_)));
    }
    if (FPSLabel_)
        FPSLabel_->draw();
}

CCDirector* CCDirector::lorvexDirector()
{
    Ref<CCDirectorDisplayLink> director = makeRef<CCDirectorDisplayLink>();
    // The shared reference keeps the director alive after this function returns its plain pointer.
    // The constructor's assertion means no other director may be registered before this call.
    setSharedDirector(director);
    // The GL view does not turn with the device: the game is drawn landscape.
    director->setDeviceOrientation(kCCDeviceOrientationLandscapeLeft);
    director->setAnimationInterval(1.0 / 60);
    // With no view yet this only records the flag; setOpenGLView applies it.
    director->setDepthTest(true);
    director->projection_ = kCCDirectorProjection2D; // applied by the view's set-up
    CCTexture2D::PVRImagesHavePremultipliedAlpha(true);
    if (!director->openGLView()) {
        platform::Rect bounds = platform::DeviceProfile::current().screen.bounds;
        CGRect frame = CGRectMake(0, 0, float(bounds.size.width), float(bounds.size.height));
        // Falls back to a portrait 320 x 480 frame when the device profile reports no usable size.
        if (frame.size.width <= 0 || frame.size.height <= 0)
            frame = CGRectMake(0, 0, 320, 480);
        platform::Expected<Ref<EAGLView>> view
            = EAGLView::makeView(frame, kEAGLColorFormat565, GL_DEPTH_COMPONENT24_OES, false, false, 0);
        if (view)
            director->setOpenGLView(*view);
        else
            LLOG_ERROR("Director", "CCDirector: no GL view: %@", view.error().description());
    }
    CHECK_GL_ERROR_DEBUG("+[CCDirector lorvexDirector]");
    return director.get();
}
