#pragma once

// Shows part of a sprite's texture by a percentage from 0 to 100: a sector swept
// around the anchor point from 12 o'clock (radial types) or a bar growing from one
// edge (bar types). It keeps its own small vertex array, rebuilt lazily.

#include "view/engine/nodes/CCNode.h"
#include "view/engine/sprites/CCSprite.h"

#include <vector>

enum CCProgressTimerType : int32_t {
    kCCProgressTimerTypeRadialCCW = 0,
    kCCProgressTimerTypeRadialCW = 1,
    kCCProgressTimerTypeHorizontalBarLR = 2,
    kCCProgressTimerTypeHorizontalBarRL = 3,
    kCCProgressTimerTypeVerticalBarBT = 4,
    kCCProgressTimerTypeVerticalBarTB = 5,
};

// One vertex as GL reads it: position (pixels), colour at byte 8, texture point at byte 12.
struct CCProgressTimerVertex {
    ccVertex2F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
};
static_assert(sizeof(CCProgressTimerVertex) == 20, "progress vertices are read with a stride of 20 bytes");

class CCProgressTimer : public CCNode {
public:
    // Creation: none when the image does not load.
    static Ref<CCProgressTimer> progressWithFile(const std::string& file);
    static Ref<CCProgressTimer> progressWithTexture(const Ref<CCTexture2D>& texture);
    bool initWithFile(const std::string& file);
    void initWithTexture(const Ref<CCTexture2D>& texture);

    // State (values outside [0, 100] are clamped)
    float percentage() const { return m_percentage; }
    void setPercentage(float percentage);
    int32_t type() const { return m_type; }
    void setType(int32_t type);
    CCSprite* sprite() const { return m_sprite.get(); }
    void setSprite(const Ref<CCSprite>& sprite);
    const std::vector<CCProgressTimerVertex>& vertexData() const { return m_vertexData; }
    int32_t vertexDataCount() const { return int32_t(m_vertexData.size()); }

    void draw() override;

    // The steps of an update
    void updateProgress();
    void updateRadial();
    void updateBar();
    void updateColor();
    CGPoint boundaryTexCoord(uint32_t index) const;
    ccVertex2F vertexFromTexCoord(CGPoint texCoord) const;

private:
    CGPoint maxTexCoord() const;
    void setVertexFromTexCoord(uint32_t index, CGPoint texCoord);
    void flipVertex(uint32_t index, CGPoint tMax);

    int32_t m_type = kCCProgressTimerTypeRadialCCW;
    float m_percentage = 0;
    Ref<CCSprite> m_sprite;
    std::vector<CCProgressTimerVertex> m_vertexData;
};
