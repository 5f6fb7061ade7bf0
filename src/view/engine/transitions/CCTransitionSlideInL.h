#pragma once

// The incoming scene pushes the outgoing one out, coming from the left (half a
// point short of the edge, so the scenes never show a seam).

#include "view/engine/transitions/CCTransitionEaseScene.h"
#include "view/engine/transitions/CCTransitionScene.h"

class CCTransitionSlideInL : public CCTransitionScene, public CCTransitionEaseScene {
public:
    void onEnter() override;
    void sceneOrder() override { m_inSceneOnTop = false; }
    virtual void initScenes();
    virtual Ref<CCActionInterval> action();
    Ref<CCActionInterval> easeActionWithAction(const Ref<CCActionInterval>& action) override;
};
