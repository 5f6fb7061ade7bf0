#pragma once

// The outgoing scene's rows of tiles shrink away upwards.

#include "view/engine/support/ccTypes.h"
#include "view/engine/transitions/CCTransitionFadeTR.h"

class CCTransitionFadeUp : public CCTransitionFadeTR {
public:
    Ref<CCActionInterval> actionWithSize(ccGridSize size) override;
};
