#pragma once

// The incoming scene pushes the outgoing one out, coming from the top.

#include "view/engine/transitions/CCTransitionSlideInL.h"

class CCTransitionSlideInT : public CCTransitionSlideInL {
public:
    void sceneOrder() override { m_inSceneOnTop = false; }
    void initScenes() override;
    Ref<CCActionInterval> action() override;
};
