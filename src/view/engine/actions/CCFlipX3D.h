#pragma once

// Turns the node over about its vertical axis (a 1 x 1 grid only).

#include "view/engine/actions/CCGrid3DAction.h"

class CCFlipX3D : public CCGrid3DAction {
public:
    static Ref<CCFlipX3D> actionWithDuration(ccTime duration);
    void initWithDuration(ccTime duration);
    // Any size but 1 x 1 is refused ("FlipX3D").
    void initWithSize_duration(ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
};
