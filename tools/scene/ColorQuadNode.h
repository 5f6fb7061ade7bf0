#pragma once

// Probe-only node: a solid rectangle of its content size, so a headless run
// shows where the scene graph put each node. Colour and opacity follow the
// tint and fade actions.

#include "engine/CCNode.h"
#include "engine/CCRGBAProtocol.h"

#include <string>

class ColorQuadNode : public CCNode, public CCRGBAProtocol {
public:
    ColorQuadNode(std::string name, CGSize size, ccColor3B color);
    static Ref<ColorQuadNode> quad(std::string name, CGSize size, ccColor3B color)
    {
        return makeRef<ColorQuadNode>(std::move(name), size, color);
    }

    void draw() override;

    void setColor(ccColor3B color) override { color_ = color; }
    ccColor3B color() const override { return color_; }
    void setOpacity(uint8_t opacity) override { opacity_ = opacity; }
    uint8_t opacity() const override { return opacity_; }

    const std::string& name() const { return name_; }

private:
    std::string name_;
    ccColor3B color_;
    uint8_t opacity_ = 255;
};
