#pragma once

// Turns the node over about its horizontal axis (a 1 x 1 grid only).

#include "view/engine/actions/CCFlipX3D.h"

class CCFlipY3D : public CCFlipX3D {
public:
    static Ref<CCFlipY3D> actionWithDuration(ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
};
