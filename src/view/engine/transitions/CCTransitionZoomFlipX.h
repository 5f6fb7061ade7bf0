#pragma once

// Flips the screen over about the vertical axis, shrinking and growing.

#include "view/engine/transitions/CCTransitionSceneOriented.h"

class CCTransitionZoomFlipX : public CCTransitionSceneOriented {
public:
    void onEnter() override;
};
