#pragma once

// The outgoing scene's tiles shrink away towards the bottom left.

#include "engine/support/ccTypes.h"
#include "engine/transitions/CCTransitionFadeTR.h"

class CCTransitionFadeBL : public CCTransitionFadeTR {
public:
    Ref<CCActionInterval> actionWithSize(ccGridSize size) override;
};
