#pragma once

// The base of actions that move a node's camera: it remembers the camera's
// eye, centre and up (points) as they were when the action started.

#include "view/engine/actions/CCActionInterval.h"

class CCActionCamera : public CCActionInterval {
public:
    // Creates the target's camera if it has none.
    void startWithTarget(CCNode* target) override;
    // Plays a copy of this action backwards.
    Ref<CCFiniteTimeAction> reverse() const override;

protected:
    float m_centerXOrig = 0;
    float m_centerYOrig = 0;
    float m_centerZOrig = 0;
    float m_eyeXOrig = 0;
    float m_eyeYOrig = 0;
    float m_eyeZOrig = 0;
    float m_upXOrig = 0;
    float m_upYOrig = 0;
    float m_upZOrig = 0;
};
