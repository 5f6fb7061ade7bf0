#pragma once

// The outgoing scene's rows of tiles shrink away upwards.

#include "engine/CCTransitionFadeTR.h"
#include "engine/ccTypes.h"

class CCTransitionFadeUp : public CCTransitionFadeTR {
public:
    Ref<CCActionInterval> actionWithSize(ccGridSize size) override;
};
