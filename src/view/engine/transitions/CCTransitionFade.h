#pragma once

// Fades to a colour (black by default) and from it to the incoming scene.

#include "view/engine/transitions/CCTransitionScene.h"

class CCTransitionFade : public CCTransitionScene {
public:
    static Ref<CCTransitionFade> transitionWithDuration_scene_withColor(
        ccTime duration, const Ref<CCScene>& scene, ccColor3B color);
    void initWithDuration_scene(ccTime duration, const Ref<CCScene>& scene) override;
    void initWithDuration_scene_withColor(ccTime duration, const Ref<CCScene>& scene, ccColor3B color);
    void onEnter() override;
    void onExit() override;
    ccColor4B color() const { return m_color; }

private:
    ccColor4B m_color { 0, 0, 0, 0 };
};
