#pragma once

// Flips the screen over about the horizontal axis, shrinking and growing.

#include "view/engine/transitions/CCTransitionSceneOriented.h"

class CCTransitionZoomFlipY : public CCTransitionSceneOriented {
public:
    void onEnter() override;
};
