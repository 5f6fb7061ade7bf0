#pragma once

// The incoming scene moves in over the outgoing one from the bottom.

#include "view/engine/transitions/CCTransitionMoveInL.h"

class CCTransitionMoveInB : public CCTransitionMoveInL {
public:
    void initScenes() override;
};
