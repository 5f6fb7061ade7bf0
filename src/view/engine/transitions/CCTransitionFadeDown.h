#pragma once

// The outgoing scene's rows of tiles shrink away downwards.

#include "view/engine/support/ccTypes.h"
#include "view/engine/transitions/CCTransitionFadeTR.h"

class CCTransitionFadeDown : public CCTransitionFadeTR {
public:
    Ref<CCActionInterval> actionWithSize(ccGridSize size) override;
};
