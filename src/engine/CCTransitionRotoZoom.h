#pragma once

// Rotates and shrinks the outgoing scene away, then the incoming one in.

#include "engine/CCTransitionScene.h"

class CCTransitionRotoZoom : public CCTransitionScene {
public:
    void onEnter() override;
};
