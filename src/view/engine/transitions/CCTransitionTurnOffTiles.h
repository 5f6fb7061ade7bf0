#pragma once

// Turns the outgoing scene's tiles off in an order that repeats on every run.

#include "view/engine/transitions/CCTransitionEaseScene.h"
#include "view/engine/transitions/CCTransitionScene.h"

class CCTransitionTurnOffTiles : public CCTransitionScene, public CCTransitionEaseScene {
public:
    void sceneOrder() override { m_inSceneOnTop = false; }
    void onEnter() override;
    Ref<CCActionInterval> easeActionWithAction(const Ref<CCActionInterval>& action) override { return action; }
};
