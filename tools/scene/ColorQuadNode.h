#pragma once

// Probe-only node: a solid rectangle of its content size, so a headless run
// shows where the scene graph put each node. Colour and opacity follow the
// tint and fade actions.

#include "view/engine/nodes/CCNode.h"
#include "view/engine/nodes/CCRGBAProtocol.h"

#include <string>

class ColorQuadNode : public CCNode, public CCRGBAProtocol {
public:
    ColorQuadNode(std::string name, CGSize size, ccColor3B color);
    static Ref<ColorQuadNode> quad(std::string name, CGSize size, ccColor3B color)
    {
        return makeRef<ColorQuadNode>(std::move(name), size, color);
    }

    void draw() override;

    void setColor(ccColor3B color) override { m_color = color; }
    ccColor3B color() const override { return m_color; }
    void setOpacity(uint8_t opacity) override { m_opacity = opacity; }
    uint8_t opacity() const override { return m_opacity; }

    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    ccColor3B m_color;
    uint8_t m_opacity = 255;
};
