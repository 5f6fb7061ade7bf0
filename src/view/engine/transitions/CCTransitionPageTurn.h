#pragma once

// Turns the outgoing scene away like a page (backwards: turns the incoming scene in).

#include "view/engine/support/ccTypes.h"
#include "view/engine/transitions/CCTransitionScene.h"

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
