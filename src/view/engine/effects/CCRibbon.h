#pragma once

// A textured strip through a series of points: each point adds a pair of vertices
// on both sides of the path, the texture repeats along the strip, and points fade
// out over the fade time. Points are kept in segments of 50 that are recycled once
// every point in them has faded.

#include "view/engine/nodes/CCNode.h"
#include "view/engine/support/ccTypes.h"
#include "view/engine/textures/CCTexture2D.h"

#include <string>
#include <vector>

inline constexpr uint32_t kCCRibbonSegmentPoints = 50;

class CCRibbonSegment : public platform::Object {
public:
    CCRibbonSegment() { reset(); }
    void init() { reset(); }
    void reset();
    std::string description() const override;
    // Draws the points not yet faded at time `curTime`; marks itself finished once all 50 have.
    void draw_fadeTime_color(float curTime, float fadeTime, ccColor4B color);

    float verts[kCCRibbonSegmentPoints * 6] {};
    float coords[kCCRibbonSegmentPoints * 4] {};
    uint8_t colors[kCCRibbonSegmentPoints * 8] {};
    float creationTime[kCCRibbonSegmentPoints] {};
    bool finished = false;
    uint32_t end = 0;
    uint32_t begin = 0;
};

class CCRibbon : public CCNode {
public:
    // Creation: the strip's texture from the image (none when it does not load).
    static Ref<CCRibbon> ribbonWithWidth_image_length_color_fade(
        float width, const std::string& path, float length, ccColor4B color, float fade);
    bool initWithWidth_image_length_color_fade(
        float width, const std::string& path, float length, ccColor4B color, float fade);

    // Points in points; the strip is `width` wide there.
    void addPointAt_width(CGPoint location, float width);
    void update(ccTime delta) override;
    void draw() override;

    static CGPoint rotatePoint_rotation(CGPoint vert, float rotation);
    static float sideOfLine_l1_l2(CGPoint p, CGPoint l1, CGPoint l2);

    // Texture, colour, blending
    CCTexture2D* texture() const { return m_texture.get(); }
    void setTexture(const Ref<CCTexture2D>& texture);
    ccBlendFunc blendFunc() const { return m_blendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) { m_blendFunc = blendFunc; }
    ccColor4B color() const { return m_color; }
    void setColor(ccColor4B color) { m_color = color; }
    float textureLength() const { return m_textureLength; }
    void setTextureLength(float length) { m_textureLength = length; }

    // State, for drawing and tests
    const std::vector<Ref<CCRibbonSegment>>& segments() const { return m_segments; }
    const std::vector<Ref<CCRibbonSegment>>& deletedSegments() const { return m_deletedSegments; }
    float texVPos() const { return m_texVPos; }
    float curTime() const { return m_curTime; }

private:
    std::vector<Ref<CCRibbonSegment>> m_segments;
    std::vector<Ref<CCRibbonSegment>> m_deletedSegments;
    CGPoint m_lastPoint1 = CGPointZero;
    CGPoint m_lastPoint2 = CGPointZero;
    CGPoint m_lastLocation = CGPointZero;
    float m_texVPos = 0;
    float m_curTime = 0;
    float m_fadeTime = 0;
    float m_delta = 0;
    float m_lastWidth = 0;
    bool m_pastFirstPoint = false;
    Ref<CCTexture2D> m_texture;
    float m_textureLength = 0;
    ccColor4B m_color { 255, 255, 255, 255 };
    ccBlendFunc m_blendFunc;
};
