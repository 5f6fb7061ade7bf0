#pragma once

// Scene transitions: a scene that the director runs in place of the current one for
// a while, animating from the outgoing scene to the incoming one, and that then
// makes the incoming scene the running one. Each subclass is its own choreography.
// Touches are not dispatched from the transition's creation until it finishes.
//
//   director->replaceScene(CCTransitionScene::transitionWithDuration_scene<CCTransitionFade>(0.5f, town));

#include "view/engine/actions/CCActionInterval.h"
#include "view/engine/layers/CCScene.h"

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
    void prepareFrame() override;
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
