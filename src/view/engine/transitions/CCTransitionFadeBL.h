#pragma once

// The outgoing scene's tiles shrink away towards the bottom left.

#include "view/engine/support/ccTypes.h"
#include "view/engine/transitions/CCTransitionFadeTR.h"

class CCTransitionFadeBL : public CCTransitionFadeTR {
public:
    Ref<CCActionInterval> actionWithSize(ccGridSize size) override;
};
