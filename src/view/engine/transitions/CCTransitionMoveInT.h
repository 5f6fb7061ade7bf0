#pragma once

// The incoming scene moves in over the outgoing one from the top.

#include "view/engine/transitions/CCTransitionMoveInL.h"

class CCTransitionMoveInT : public CCTransitionMoveInL {
public:
    void initScenes() override;
};
