#pragma once

// The incoming scene pushes the outgoing one out, coming from the right.

#include "view/engine/transitions/CCTransitionSlideInL.h"

class CCTransitionSlideInR : public CCTransitionSlideInL {
public:
    void sceneOrder() override { m_inSceneOnTop = true; }
    void initScenes() override;
    Ref<CCActionInterval> action() override;
};
