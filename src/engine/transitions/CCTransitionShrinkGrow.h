#pragma once

// The outgoing scene shrinks to the left while the incoming one grows from the right.

#include "engine/transitions/CCTransitionEaseScene.h"
#include "engine/transitions/CCTransitionScene.h"

class CCTransitionShrinkGrow : public CCTransitionScene, public CCTransitionEaseScene {
public:
    void onEnter() override;
    Ref<CCActionInterval> easeActionWithAction(const Ref<CCActionInterval>& action) override;
};
