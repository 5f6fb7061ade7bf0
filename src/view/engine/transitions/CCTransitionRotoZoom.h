#pragma once

// Rotates and shrinks the outgoing scene away, then the incoming one in.

#include "view/engine/transitions/CCTransitionScene.h"

class CCTransitionRotoZoom : public CCTransitionScene {
public:
    void onEnter() override;
};
