#pragma once

// Flips the screen over like a card about the vertical axis.

#include "view/engine/transitions/CCTransitionSceneOriented.h"

class CCTransitionFlipX : public CCTransitionSceneOriented {
public:
    void onEnter() override;
};
