#pragma once

// The outgoing scene's rows of tiles shrink away downwards.

#include "engine/CCTransitionFadeTR.h"
#include "engine/ccTypes.h"

class CCTransitionFadeDown : public CCTransitionFadeTR {
public:
    Ref<CCActionInterval> actionWithSize(ccGridSize size) override;
};
