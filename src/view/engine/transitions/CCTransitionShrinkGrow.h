#pragma once

// The outgoing scene shrinks to the left while the incoming one grows from the right.

#include "view/engine/transitions/CCTransitionEaseScene.h"
#include "view/engine/transitions/CCTransitionScene.h"

class CCTransitionShrinkGrow : public CCTransitionScene, public CCTransitionEaseScene {
public:
    void onEnter() override;
    Ref<CCActionInterval> easeActionWithAction(const Ref<CCActionInterval>& action) override;
};
