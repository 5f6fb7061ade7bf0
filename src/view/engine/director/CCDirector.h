#pragma once

// The process-wide owner of the GL view, the scene stack and the frame loop. What
// drives the frames is the subclass (a display link, a timer); the device side
// (orientation, content scale, touches, the frame itself) is CCDirectorIOS.
//
// Each frame measures the time since the last one (from the platform clock, capped
// after a long stall), ticks the shared scheduler unless paused, switches to a
// pending scene, draws the running scene and the overlay node, and presents.

#include "platform/foundation/Object.h"
#include "view/engine/support/CCGeometry.h"
#include "view/engine/support/ccTypes.h"

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

class CCNode;
class CCScene;
class CCDirectorIOS;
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
    // The kind made when none was chosen: the timer-driven director.
    static int32_t defaultDirector() { return kCCDirectorTypeNSTimer; }
    // Director kinds; false when the kind cannot be made here.
    static bool setDirectorType(int32_t type);
    // The world engine's director: display link, 1/60 s, depth test, 2D projection,
    // landscape, an RGB565 view with a 24-bit depth buffer.
    static CCDirector* lorvexDirector();
    // The same set-up with a director of the caller's kind.
    static CCDirector* lorvexDirector(const Ref<CCDirectorIOS>& director);
    // Whether the GL view follows the platform's auto-rotation (ours never does; kept as a
    // device capability so both ways can be exercised). Without it the director draws
    // the game landscape itself.
    static bool supportsUIKitOpenGLAutoRotation();
    static void setSupportsUIKitOpenGLAutoRotation(bool supported);

    CCDirector();
    ~CCDirector() override;

    // Scenes (they take effect at the next frame)
    void runWithScene(const Ref<CCScene>& scene);
    void pushScene(const Ref<CCScene>& scene);
    void replaceScene(const Ref<CCScene>& scene);
    void popScene();
    void setNextScene();
    CCScene* runningScene() const { return m_runningScene.get(); }
    CCScene* nextScene() const { return m_nextScene; }
    size_t sceneStackDepth() const { return m_scenesStack.size(); }
    bool sendCleanupToScene() const { return m_sendCleanupToScene; }
    CCNode* notificationNode() const { return m_notificationNode.get(); }
    void setNotificationNode(const Ref<CCNode>& node);

    // Timing and pause
    void pause();
    void resume();
    bool isPaused() const { return m_isPaused; }
    virtual void startAnimation() { }
    virtual void stopAnimation() { }
    virtual void setAnimationInterval(double interval) { m_animationInterval = interval; }
    double animationInterval() const { return m_animationInterval; }
    // The frame interval while paused: four frames a second, so the screen is still redrawn.
    virtual double pausedAnimationInterval() const { return 0.25; }
    void calculateDeltaTime();
    ccTime deltaTime() const { return m_dt; }
    bool nextDeltaTimeZero() const { return m_nextDeltaTimeZero; }
    void setNextDeltaTimeZero(bool zero) { m_nextDeltaTimeZero = zero; }
    uint32_t totalFrames() const { return m_totalFrames; }
    bool displayFPS() const { return m_displayFPS; }
    void setDisplayFPS(bool display) { m_displayFPS = display; }
    float frameRate() const { return m_frameRate; }
    std::thread::id runningThread() const { return m_runningThread; }

    // The frame (drawn by the driver)
    virtual void drawScene() { }

    // GL set-up
    EAGLView* openGLView() const { return m_openGLView.get(); }
    virtual void setOpenGLView(const Ref<EAGLView>& view);
    void setGLDefaultValues();
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    bool depthTestEnabled() const { return m_depthTestEnabled; }
    virtual void setProjection(int32_t projection);
    int32_t projection() const { return m_projection; }
    // Stores the projection without applying it (the view's set-up applies it later).
    void __lSetProjection(int32_t projection) { m_projection = projection; }
    CCProjectionProtocol* projectionDelegate() const { return m_projectionDelegate; }
    // Keeps a reference to the delegate's object.
    void setProjectionDelegate(CCProjectionProtocol* delegate);
    float getZEye() const;
    virtual void reshapeProjection(CGSize size);
    // While a frame is drawn into a framebuffer held otherwise than the GL view (a
    // landscape window showing a portrait GL view), the degrees the picture is turned by
    // on its way there; 0 otherwise. Whatever draws into a texture of its own under the
    // director's projection takes the turn back out.
    virtual float framebufferTurn() const { return 0; }
    // Turns the projection just set (and the viewport) for that framebuffer: for code
    // that sets a projection of its own in the middle of a frame.
    virtual void applyFramebufferTurn() { }

    // Sizes and coordinates (points unless the name says pixels)
    virtual CGSize winSize() const { return m_winSizeInPoints; }
    virtual CGSize winSizeInPixels() const { return m_winSizeInPixels; }
    virtual CGSize displaySizeInPixels() const { return m_winSizeInPixels; }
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

    Ref<EAGLView> m_openGLView;
    double m_animationInterval = 1.0 / 60;
    double m_oldAnimationInterval = 1.0 / 60;
    bool m_displayFPS = false;
    uint32_t m_frames = 0;
    uint32_t m_totalFrames = 0;
    ccTime m_accumDt = 0;
    float m_frameRate = 0;
    Ref<CCNode> m_FPSLabel;
    bool m_isPaused = false;
    Ref<CCScene> m_runningScene;
    Ref<CCNode> m_notificationNode;
    CCScene* m_nextScene = nullptr;
    bool m_sendCleanupToScene = false;
    std::vector<Ref<CCScene>> m_scenesStack;
    double m_lastUpdate = 0; // platform clock seconds
    ccTime m_dt = 0;
    bool m_nextDeltaTimeZero = false;
    int32_t m_projection = kCCDirectorProjectionDefault;
    CCProjectionProtocol* m_projectionDelegate = nullptr;
    Ref<platform::Object> m_projectionDelegateObject;
    CGSize m_winSizeInPoints;
    CGSize m_winSizeInPixels;
    std::thread::id m_runningThread;
    bool m_depthTestEnabled = false;
};
