#pragma once

// Blends a snapshot of the outgoing scene into one of the incoming scene.

#include "view/engine/transitions/CCTransitionScene.h"

class CCTransitionCrossFade : public CCTransitionScene {
public:
    void draw() override { }
    void onEnter() override;
    void onExit() override;
};
