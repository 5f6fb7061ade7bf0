#pragma once

// Switches the target's grid off; the grid stays attached, inactive, until a grid
// action replaces or reuses it.

#include "view/engine/actions/CCActionInstant.h"

class CCStopGrid : public CCActionInstant {
public:
    static Ref<CCStopGrid> action() { return makeRef<CCStopGrid>(); }
    Ref<CCAction> copyWithZone() const override { return makeRef<CCStopGrid>(); }
    void startWithTarget(CCNode* target) override;
};
