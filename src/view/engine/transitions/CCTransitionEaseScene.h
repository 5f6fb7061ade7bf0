#pragma once

// The choice of easing for a transition's main action.

#include "view/engine/actions/CCActionInterval.h"

class CCTransitionEaseScene {
public:
    virtual ~CCTransitionEaseScene() = default;
    virtual Ref<CCActionInterval> easeActionWithAction(const Ref<CCActionInterval>& action) = 0;
};
