#pragma once

// A node that leaves a fading trail: every frame it records its world position
// into a ribbon (a child placed so that ribbon points are world positions) when
// it moved farther than the least segment length.

#include "view/engine/effects/CCRibbon.h"
#include "view/engine/nodes/CCNode.h"

#include <string>

class CCMotionStreak : public CCNode {
public:
    // Creation: none when the image does not load.
    static Ref<CCMotionStreak> streakWithFade_minSeg_image_width_length_color(
        float fade, float seg, const std::string& path, float width, float length, ccColor4B color);
    bool initWithFade_minSeg_image_width_length_color(
        float fade, float seg, const std::string& path, float width, float length, ccColor4B color);

    void update(ccTime delta) override;

    CCRibbon* ribbon() const { return m_ribbon.get(); }
    CCTexture2D* texture() const { return m_ribbon->texture(); }
    void setTexture(const Ref<CCTexture2D>& texture) { m_ribbon->setTexture(texture); }
    ccBlendFunc blendFunc() const { return m_ribbon->blendFunc(); }
    void setBlendFunc(ccBlendFunc blendFunc) { m_ribbon->setBlendFunc(blendFunc); }

private:
    Ref<CCRibbon> m_ribbon;
    float m_segThreshold = 0;
    float m_width = 0;
    CGPoint m_lastLocation = CGPointZero;
};
