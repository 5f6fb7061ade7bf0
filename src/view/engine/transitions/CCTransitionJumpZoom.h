#pragma once

// The outgoing scene shrinks and jumps away; the incoming one jumps in and grows.

#include "view/engine/transitions/CCTransitionScene.h"

class CCTransitionJumpZoom : public CCTransitionScene {
public:
    void onEnter() override;
};
