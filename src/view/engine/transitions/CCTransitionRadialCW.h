#pragma once

// A snapshot of the outgoing scene is wiped away clockwise over the live incoming scene.

#include "view/engine/transitions/CCTransitionRadialCCW.h"

class CCTransitionRadialCW : public CCTransitionRadialCCW {
public:
    int32_t radialType() const override;
};
