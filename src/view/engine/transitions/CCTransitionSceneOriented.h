#pragma once

// A transition with a direction: the flips turn one way or the other.

#include "view/engine/transitions/CCTransitionScene.h"

class CCTransitionSceneOriented : public CCTransitionScene {
public:
    template <typename Transition>
    static Ref<Transition> transitionWithDuration_scene_orientation(
        ccTime duration, const Ref<CCScene>& scene, int32_t orientation)
    {
        Ref<Transition> transition = makeRef<Transition>();
        transition->initWithDuration_scene_orientation(duration, scene, orientation);
        return transition;
    }
    void initWithDuration_scene_orientation(ccTime duration, const Ref<CCScene>& scene, int32_t orientation);
    int32_t orientation() const { return m_orientation; }

protected:
    // The flips' choreography; `overOrientation` is the one that turns the incoming
    // camera from 270 degrees onwards (the other from 90 degrees back).
    void runFlip(int32_t overOrientation, float inAngleX, float outAngleX, bool zoom);

    int32_t m_orientation = kOrientationLeftOver;
};
