#pragma once

// The incoming scene moves in over the outgoing one from the right.

#include "view/engine/transitions/CCTransitionMoveInL.h"

class CCTransitionMoveInR : public CCTransitionMoveInL {
public:
    void initScenes() override;
};
