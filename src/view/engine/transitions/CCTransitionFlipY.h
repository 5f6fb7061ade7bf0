#pragma once

// Flips the screen over like a card about the horizontal axis.

#include "view/engine/transitions/CCTransitionSceneOriented.h"

class CCTransitionFlipY : public CCTransitionSceneOriented {
public:
    void onEnter() override;
};
