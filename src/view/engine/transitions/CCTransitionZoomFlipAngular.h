#pragma once

// Flips the screen over about a diagonal, shrinking and growing.

#include "view/engine/transitions/CCTransitionSceneOriented.h"

class CCTransitionZoomFlipAngular : public CCTransitionSceneOriented {
public:
    void onEnter() override;
};
