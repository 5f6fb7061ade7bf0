#pragma once

// A node that fills its rectangle (position to position + content size, values used
// as they are) with one colour of four bytes; its opacity is the colour's alpha.

#include "view/engine/nodes/CCNode.h"
#include "view/engine/nodes/CCRGBAProtocol.h"

class LRectNode : public CCNode, public CCRGBAProtocol {
public:
    static Ref<LRectNode> node() { return makeRef<LRectNode>(); }

    // The whole colour; the protocol's colour is its red, green and blue.
    ccColor4B color4B() const { return m_color; }
    void setColor(ccColor4B color) { m_color = color; }
    void setColor(ccColor3B color) override { m_color = { color.r, color.g, color.b, m_color.a }; }
    ccColor3B color() const override { return { m_color.r, m_color.g, m_color.b }; }
    uint8_t opacity() const override { return m_color.a; }
    void setOpacity(uint8_t opacity) override { m_color.a = opacity; }

    void draw() override;

private:
    ccColor4B m_color { 255, 255, 255, 255 };
};
