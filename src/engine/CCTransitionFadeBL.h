#pragma once

// The outgoing scene's tiles shrink away towards the bottom left.

#include "engine/CCTransitionFadeTR.h"
#include "engine/ccTypes.h"

class CCTransitionFadeBL : public CCTransitionFadeTR {
public:
    Ref<CCActionInterval> actionWithSize(ccGridSize size) override;
};
