#pragma once

// The incoming scene moves in over the outgoing one from the left.

#include "view/engine/transitions/CCTransitionEaseScene.h"
#include "view/engine/transitions/CCTransitionScene.h"

class CCTransitionMoveInL : public CCTransitionScene, public CCTransitionEaseScene {
public:
    void onEnter() override;
    virtual void initScenes();
    virtual Ref<CCActionInterval> action();
    Ref<CCActionInterval> easeActionWithAction(const Ref<CCActionInterval>& action) override;
};
