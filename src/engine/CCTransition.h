#pragma once

// Scene transitions: a scene that the director runs in place of the current one
// for a while, animating from the outgoing scene to the incoming one, and that
// then makes the incoming scene the running one. Each class is its own
// choreography of scene actions, grid effects or off-screen snapshots.
//
//   director->replaceScene(CCTransitionFade::transitionWithDuration_scene(0.5, town));
//
// Touches are not dispatched from the transition's creation until it finishes.

#include "engine/actions/CCActionInterval.h"
#include "engine/layers/CCScene.h"

// Which way the flip transitions turn.
enum tOrientation : int32_t {
    kOrientationLeftOver = 0,
    kOrientationRightOver = 1,
    kOrientationUpOver = 0,
    kOrientationDownOver = 1,
};

// The tag of the colour layer (fade, cross-fade): the bit pattern 0xFADEFADE.
inline constexpr int32_t kSceneFade = int32_t(0xFADEFADEu);

class CCTransitionScene : public CCScene {
public:
    // Creation: a new transition of the given class towards `scene` (the running scene is the outgoing one).
    template <typename Transition>
    static Ref<Transition> transitionWithDuration_scene(ccTime duration, const Ref<CCScene>& scene)
    {
        Ref<Transition> transition = makeRef<Transition>();
        transition->initWithDuration_scene(duration, scene);
        return transition;
    }
    virtual void initWithDuration_scene(ccTime duration, const Ref<CCScene>& scene);
    bool isTransitionScene() const override { return true; }

    // The choreography calls these.
    void finish();
    void hideOutShowIn();
    virtual void sceneOrder() { m_inSceneOnTop = true; }

    void draw() override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;

    CCScene* inScene() const { return m_inScene.get(); }
    CCScene* outScene() const { return m_outScene.get(); }
    ccTime duration() const { return m_duration; }
    bool isInSceneOnTop() const { return m_inSceneOnTop; }

protected:
    // The director's window in points, and the tiled transitions' grid (12 rows of square-ish cells).
    static CGSize windowSize();
    static ccGridSize tileGridSize();
    void setNewScene(ccTime dt);
    Ref<CCFiniteTimeAction> finishAction();

    Ref<CCScene> m_inScene;
    Ref<CCScene> m_outScene;
    ccTime m_duration = 0;
    bool m_inSceneOnTop = true;
    bool m_sendCleanupToScene = false;
};

// The choice of easing for a transition's main action.
class CCTransitionEaseScene {
public:
    virtual ~CCTransitionEaseScene() = default;
    virtual Ref<CCActionInterval> easeActionWithAction(const Ref<CCActionInterval>& action) = 0;
};

class CCTransitionSceneOriented : public CCTransitionScene {
public:
    template <typename Transition>
    static Ref<Transition> transitionWithDuration_scene_orientation(
        ccTime duration, const Ref<CCScene>& scene, int32_t orientation)
    {
        Ref<Transition> transition = makeRef<Transition>();
        transition->initWithDuration_scene_orientation(duration, scene, orientation);
        return transition;
    }
    void initWithDuration_scene_orientation(ccTime duration, const Ref<CCScene>& scene, int32_t orientation);
    int32_t orientation() const { return m_orientation; }

protected:
    // The flips' choreography; `overOrientation` is the one that turns the incoming
    // camera from 270 degrees onwards (the other from 90 degrees back).
    void runFlip(int32_t overOrientation, float inAngleX, float outAngleX, bool zoom);

    int32_t m_orientation = kOrientationLeftOver;
};

// Rotates and shrinks the outgoing scene away, then the incoming one in.
class CCTransitionRotoZoom : public CCTransitionScene {
public:
    void onEnter() override;
};

// The outgoing scene shrinks and jumps away; the incoming one jumps in and grows.
class CCTransitionJumpZoom : public CCTransitionScene {
public:
    void onEnter() override;
};

// The incoming scene moves in over the outgoing one from the left (R: right, T: top, B: bottom).
class CCTransitionMoveInL : public CCTransitionScene, public CCTransitionEaseScene {
public:
    void onEnter() override;
    virtual void initScenes();
    virtual Ref<CCActionInterval> action();
    Ref<CCActionInterval> easeActionWithAction(const Ref<CCActionInterval>& action) override;
};
class CCTransitionMoveInR : public CCTransitionMoveInL {
public:
    void initScenes() override;
};
class CCTransitionMoveInT : public CCTransitionMoveInL {
public:
    void initScenes() override;
};
class CCTransitionMoveInB : public CCTransitionMoveInL {
public:
    void initScenes() override;
};

// The incoming scene pushes the outgoing one out, from the left (R, T, B likewise).
class CCTransitionSlideInL : public CCTransitionScene, public CCTransitionEaseScene {
public:
    void onEnter() override;
    void sceneOrder() override { m_inSceneOnTop = false; }
    virtual void initScenes();
    virtual Ref<CCActionInterval> action();
    Ref<CCActionInterval> easeActionWithAction(const Ref<CCActionInterval>& action) override;
};
class CCTransitionSlideInR : public CCTransitionSlideInL {
public:
    void sceneOrder() override { m_inSceneOnTop = true; }
    void initScenes() override;
    Ref<CCActionInterval> action() override;
};
class CCTransitionSlideInT : public CCTransitionSlideInL {
public:
    void sceneOrder() override { m_inSceneOnTop = false; }
    void initScenes() override;
    Ref<CCActionInterval> action() override;
};
class CCTransitionSlideInB : public CCTransitionSlideInL {
public:
    void sceneOrder() override { m_inSceneOnTop = true; }
    void initScenes() override;
    Ref<CCActionInterval> action() override;
};

// The outgoing scene shrinks to the left while the incoming one grows from the right.
class CCTransitionShrinkGrow : public CCTransitionScene, public CCTransitionEaseScene {
public:
    void onEnter() override;
    Ref<CCActionInterval> easeActionWithAction(const Ref<CCActionInterval>& action) override;
};

// Flips the screen over like a card: about the vertical axis (X), the horizontal
// one (Y) or a diagonal (Angular); the Zoom kinds also shrink and grow.
class CCTransitionFlipX : public CCTransitionSceneOriented {
public:
    void onEnter() override;
};
class CCTransitionFlipY : public CCTransitionSceneOriented {
public:
    void onEnter() override;
};
class CCTransitionFlipAngular : public CCTransitionSceneOriented {
public:
    void onEnter() override;
};
class CCTransitionZoomFlipX : public CCTransitionSceneOriented {
public:
    void onEnter() override;
};
class CCTransitionZoomFlipY : public CCTransitionSceneOriented {
public:
    void onEnter() override;
};
class CCTransitionZoomFlipAngular : public CCTransitionSceneOriented {
public:
    void onEnter() override;
};

// Fades to a colour (black by default) and from it to the incoming scene.
class CCTransitionFade : public CCTransitionScene {
public:
    static Ref<CCTransitionFade> transitionWithDuration_scene_withColor(
        ccTime duration, const Ref<CCScene>& scene, ccColor3B color);
    void initWithDuration_scene(ccTime duration, const Ref<CCScene>& scene) override;
    void initWithDuration_scene_withColor(ccTime duration, const Ref<CCScene>& scene, ccColor3B color);
    void onEnter() override;
    void onExit() override;
    ccColor4B color() const { return m_color; }

private:
    ccColor4B m_color { 0, 0, 0, 0 };
};

// Blends a snapshot of the outgoing scene into one of the incoming scene.
class CCTransitionCrossFade : public CCTransitionScene {
public:
    void draw() override { }
    void onEnter() override;
    void onExit() override;
};

// Turns the outgoing scene's tiles off in an order that repeats on every run.
class CCTransitionTurnOffTiles : public CCTransitionScene, public CCTransitionEaseScene {
public:
    void sceneOrder() override { m_inSceneOnTop = false; }
    void onEnter() override;
    Ref<CCActionInterval> easeActionWithAction(const Ref<CCActionInterval>& action) override { return action; }
};

// Splits the outgoing scene into columns (rows) that slide apart; the incoming
// scene closes together the same way.
class CCTransitionSplitCols : public CCTransitionScene, public CCTransitionEaseScene {
public:
    void onEnter() override;
    virtual Ref<CCActionInterval> action();
    Ref<CCActionInterval> easeActionWithAction(const Ref<CCActionInterval>& action) override;
};
class CCTransitionSplitRows : public CCTransitionSplitCols {
public:
    Ref<CCActionInterval> action() override;
};

// The outgoing scene's tiles shrink away towards the top right (BL, Up, Down likewise).
class CCTransitionFadeTR : public CCTransitionScene, public CCTransitionEaseScene {
public:
    void sceneOrder() override { m_inSceneOnTop = false; }
    void onEnter() override;
    virtual Ref<CCActionInterval> actionWithSize(ccGridSize size);
    Ref<CCActionInterval> easeActionWithAction(const Ref<CCActionInterval>& action) override { return action; }
};
class CCTransitionFadeBL : public CCTransitionFadeTR {
public:
    Ref<CCActionInterval> actionWithSize(ccGridSize size) override;
};
class CCTransitionFadeUp : public CCTransitionFadeTR {
public:
    Ref<CCActionInterval> actionWithSize(ccGridSize size) override;
};
class CCTransitionFadeDown : public CCTransitionFadeTR {
public:
    Ref<CCActionInterval> actionWithSize(ccGridSize size) override;
};

// Turns the outgoing scene away like a page (backwards: turns the incoming scene in).
class CCTransitionPageTurn : public CCTransitionScene {
public:
    static Ref<CCTransitionPageTurn> transitionWithDuration_scene_backwards(
        ccTime duration, const Ref<CCScene>& scene, bool backwards);
    void initWithDuration_scene_backwards(ccTime duration, const Ref<CCScene>& scene, bool backwards);
    void sceneOrder() override { m_inSceneOnTop = m_back; }
    void onEnter() override;
    Ref<CCActionInterval> actionWithSize(ccGridSize size);

private:
    bool m_back = false;
};
