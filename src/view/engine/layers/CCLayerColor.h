#pragma once

// A layer that fills its rectangle with one colour and opacity.

#include "view/engine/layers/CCLayer.h"
#include "view/engine/nodes/CCRGBAProtocol.h"

class CCLayerColor : public CCLayer, public CCRGBAProtocol {
public:
    // Creation: a transparent black layer of size 0 x 0.
    CCLayerColor();
    static Ref<CCLayerColor> layerWithColor_width_height(ccColor4B color, float width, float height);
    // Of the window's size.
    static Ref<CCLayerColor> layerWithColor(ccColor4B color);
    void initWithColor_width_height(ccColor4B color, float width, float height);
    void initWithColor(ccColor4B color);

    // Size (points)
    void setContentSize(CGSize size) override;
    void changeWidth_height(float width, float height);
    void changeWidth(float width);
    void changeHeight(float height);

    // Colour, opacity and blending
    void setColor(ccColor3B color) override;
    ccColor3B color() const override { return m_color; }
    void setOpacity(uint8_t opacity) override;
    uint8_t opacity() const override { return m_opacity; }
    ccBlendFunc blendFunc() const { return m_blendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) { m_blendFunc = blendFunc; }
    virtual void updateColor();

    void draw() override;

    // The rectangle in pixels and its per-vertex colours: (0, 0), (w, 0), (0, h), (w, h).
    const ccVertex2F* squareVertices() const { return m_squareVertices; }
    const ccColor4B* squareColors() const { return m_squareColors; }

protected:
    ccColor3B m_color;
    uint8_t m_opacity = 0;
    ccVertex2F m_squareVertices[4];
    ccColor4B m_squareColors[4];
    ccBlendFunc m_blendFunc;
};
