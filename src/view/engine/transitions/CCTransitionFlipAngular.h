#pragma once

// Flips the screen over like a card about a diagonal.

#include "view/engine/transitions/CCTransitionSceneOriented.h"

class CCTransitionFlipAngular : public CCTransitionSceneOriented {
public:
    void onEnter() override;
};
