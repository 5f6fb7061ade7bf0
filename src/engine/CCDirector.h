#pragma once

// The process-wide owner of the GL view, the scene stack and the frame loop. What
// drives the frames is the subclass (a display link, a timer); the device side
// (orientation, content scale, touches, the frame itself) is CCDirectorIOS.
//
// Each frame measures the time since the last one (from the platform clock, capped
// after a long stall), ticks the shared scheduler unless paused, switches to a
// pending scene, draws the running scene and the overlay node, and presents.

#include "engine/CCGeometry.h"
#include "engine/ccTypes.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

class CCNode;
class CCScene;
class EAGLView;

enum ccDirectorProjection : int32_t {
    kCCDirectorProjection2D = 0,
    kCCDirectorProjection3D = 1,
    kCCDirectorProjectionCustom = 2,
    kCCDirectorProjectionDefault = kCCDirectorProjection3D,
};

enum ccDeviceOrientation : int32_t {
    kCCDeviceOrientationPortrait = 1,
    kCCDeviceOrientationPortraitUpsideDown = 2,
    kCCDeviceOrientationLandscapeLeft = 3,
    kCCDeviceOrientationLandscapeRight = 4,
};

enum ccDirectorType : int32_t {
    kCCDirectorTypeNSTimer = 0,
    kCCDirectorTypeMainLoop = 1,
    kCCDirectorTypeThreadMainLoop = 2,
    kCCDirectorTypeDisplayLink = 3,
};

// The longest frame delta handed to the scheduler: a frame after a longer stall
// (a debugger, a swapped-out process, a slow load) moves the game by this much.
inline constexpr ccTime kCCDirectorMaxDeltaTime = 0.25f;

// What a custom projection calls.
class CCProjectionProtocol {
public:
    virtual ~CCProjectionProtocol() = default;
    virtual void updateProjection() = 0;
};

class CCDirector : public platform::Object {
public:
    // Shared instance
    // Made on first use as a timer-driven director.
    static CCDirector* sharedDirector();
    // The shared director, or none (never makes one).
    static CCDirector* currentDirector();
    static void setSharedDirector(const Ref<CCDirector>& director);
    // Director kinds; false when the kind cannot be made here.
    static bool setDirectorType(int32_t type);
    // The world engine's director: display link, 1/60 s, depth test, 2D projection,
    // landscape, an RGB565 view with a 24-bit depth buffer.
    static CCDirector* lorvexDirector();

    CCDirector();
    ~CCDirector() override;

    // Scenes (they take effect at the next frame)
    void runWithScene(const Ref<CCScene>& scene);
    void pushScene(const Ref<CCScene>& scene);
    void replaceScene(const Ref<CCScene>& scene);
    void popScene();
    void setNextScene();
    CCScene* runningScene() const { return runningScene_.get(); }
    CCScene* nextScene() const { return nextScene_; }
    size_t sceneStackDepth() const { return scenesStack_.size(); }
    bool sendCleanupToScene() const { return sendCleanupToScene_; }
    CCNode* notificationNode() const { return notificationNode_.get(); }
    void setNotificationNode(const Ref<CCNode>& node);

    // Timing and pause
    void pause();
    void resume();
    bool isPaused() const { return isPaused_; }
    virtual void startAnimation() { }
    virtual void stopAnimation() { }
    virtual void setAnimationInterval(double interval) { animationInterval_ = interval; }
    double animationInterval() const { return animationInterval_; }
    void calculateDeltaTime();
    ccTime deltaTime() const { return dt; }
    bool nextDeltaTimeZero() const { return nextDeltaTimeZero_; }
    void setNextDeltaTimeZero(bool zero) { nextDeltaTimeZero_ = zero; }
    uint32_t totalFrames() const { return totalFrames_; }
    bool displayFPS() const { return displayFPS_; }
    void setDisplayFPS(bool display) { displayFPS_ = display; }
    float frameRate() const { return frameRate_; }
    std::thread::id runningThread() const { return runningThread_; }

    // The frame (drawn by the driver)
    virtual void drawScene() { }

    // GL set-up
    EAGLView* openGLView() const { return openGLView_.get(); }
    virtual void setOpenGLView(const Ref<EAGLView>& view);
    void setGLDefaultValues();
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    bool depthTestEnabled() const { return depthTestEnabled_; }
    virtual void setProjection(int32_t projection);
    int32_t projection() const { return projection_; }
    CCProjectionProtocol* projectionDelegate() const { return projectionDelegate_; }
    // Keeps a reference to the delegate's object.
    void setProjectionDelegate(CCProjectionProtocol* delegate);
    float getZEye() const;
    virtual void reshapeProjection(CGSize size);

    // Sizes and coordinates (points unless the name says pixels)
    virtual CGSize winSize() const { return winSizeInPoints_; }
    virtual CGSize winSizeInPixels() const { return winSizeInPixels_; }
    virtual CGSize displaySizeInPixels() const { return winSizeInPixels_; }
    virtual CGPoint convertToGL(CGPoint) const { return CGPointZero; }
    virtual CGPoint convertToUI(CGPoint) const { return CGPointZero; }

    // Ending
    virtual void end();
    void purgeCachedData();
    virtual void showProfilers() { }

protected:
    void showFPS();
    // The frame counter label, made from the rendering side's character-map label.
    void createFPSLabel();

    Ref<EAGLView> openGLView_;
    double animationInterval_ = 1.0 / 60;
    double oldAnimationInterval_ = 1.0 / 60;
    bool displayFPS_ = false;
    uint32_t frames_ = 0;
    uint32_t totalFrames_ = 0;
    ccTime accumDt_ = 0;
    float frameRate_ = 0;
    Ref<CCNode> FPSLabel_;
    bool isPaused_ = false;
    Ref<CCScene> runningScene_;
    Ref<CCNode> notificationNode_;
    CCScene* nextScene_ = nullptr;
    bool sendCleanupToScene_ = false;
    std::vector<Ref<CCScene>> scenesStack_;
    double lastUpdate_ = 0; // platform clock seconds
    ccTime dt = 0;
    bool nextDeltaTimeZero_ = false;
    int32_t projection_ = kCCDirectorProjectionDefault;
    CCProjectionProtocol* projectionDelegate_ = nullptr;
    Ref<platform::Object> projectionDelegateObject_;
    CGSize winSizeInPoints_;
    CGSize winSizeInPixels_;
    std::thread::id runningThread_;
    bool depthTestEnabled_ = false;
};
