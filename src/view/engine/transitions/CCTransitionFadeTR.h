/*
 * Shared base of the tiled fades: a subclass swaps the tile action by overriding actionWithSize
 * and keeps the order, easing and sequence.
 */
#pragma once

// The outgoing scene's tiles shrink away towards the top right.

#include "view/engine/support/ccTypes.h"
#include "view/engine/transitions/CCTransitionEaseScene.h"
#include "view/engine/transitions/CCTransitionScene.h"

class CCTransitionFadeTR : public CCTransitionScene, public CCTransitionEaseScene {
public:
    // Outgoing on top, so its shrinking tiles uncover the incoming scene.
    void sceneOrder() override { m_inSceneOnTop = false; }
    void onEnter() override;
    virtual Ref<CCActionInterval> actionWithSize(ccGridSize size);
    Ref<CCActionInterval> easeActionWithAction(const Ref<CCActionInterval>& action) override { return action; }
};
