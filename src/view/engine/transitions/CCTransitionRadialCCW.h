#pragma once

// A snapshot of the outgoing scene is wiped away counter-clockwise, like a clock
// hand, over the live incoming scene.

#include "view/engine/transitions/CCTransitionScene.h"

class CCTransitionRadialCCW : public CCTransitionScene {
public:
    void sceneOrder() override { m_inSceneOnTop = false; }
    void onEnter() override;
    void onExit() override;
    // The progress timer type of the wipe.
    virtual int32_t radialType() const;
};

// The tag of the radial transitions' progress timer.
inline constexpr int32_t kSceneRadial = 0xC001;
