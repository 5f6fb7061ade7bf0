#pragma once

// The base of actions that move a node's camera: it remembers the camera's
// eye, centre and up (points) as they were when the action started.

#include "engine/actions/CCActionInterval.h"

class CCActionCamera : public CCActionInterval {
public:
    // Creates the target's camera if it has none.
    void startWithTarget(CCNode* target) override;
    // Plays a copy of this action backwards.
    Ref<CCFiniteTimeAction> reverse() const override;

protected:
    float centerXOrig_ = 0;
    float centerYOrig_ = 0;
    float centerZOrig_ = 0;
    float eyeXOrig_ = 0;
    float eyeYOrig_ = 0;
    float eyeZOrig_ = 0;
    float upXOrig_ = 0;
    float upYOrig_ = 0;
    float upZOrig_ = 0;
};
