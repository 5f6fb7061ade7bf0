#pragma once

// A layer that fills its rectangle with one colour and opacity.

#include "engine/CCRGBAProtocol.h"
#include "engine/layers/CCLayer.h"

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
    ccColor3B color() const override { return color_; }
    void setOpacity(uint8_t opacity) override;
    uint8_t opacity() const override { return opacity_; }
    ccBlendFunc blendFunc() const { return blendFunc_; }
    void setBlendFunc(ccBlendFunc blendFunc) { blendFunc_ = blendFunc; }
    virtual void updateColor();

    void draw() override;

    // The rectangle in pixels and its per-vertex colours: (0, 0), (w, 0), (0, h), (w, h).
    const ccVertex2F* squareVertices() const { return squareVertices_; }
    const ccColor4B* squareColors() const { return squareColors_; }

protected:
    ccColor3B color_;
    uint8_t opacity_ = 0;
    ccVertex2F squareVertices_[4];
    ccColor4B squareColors_[4];
    ccBlendFunc blendFunc_;
};
