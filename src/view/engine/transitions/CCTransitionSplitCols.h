#pragma once

// Splits the outgoing scene into columns that slide apart; the incoming scene
// closes together the same way.

#include "view/engine/transitions/CCTransitionEaseScene.h"
#include "view/engine/transitions/CCTransitionScene.h"

class CCTransitionSplitCols : public CCTransitionScene, public CCTransitionEaseScene {
public:
    void onEnter() override;
    virtual Ref<CCActionInterval> action();
    Ref<CCActionInterval> easeActionWithAction(const Ref<CCActionInterval>& action) override;
};
