#pragma once

// A colour layer whose fill runs from a start colour and opacity to an end colour and
// opacity along a vector (default (0, -1): start at the top, end at the bottom).

#include "engine/layers/CCLayerColor.h"

class CCLayerGradient : public CCLayerColor {
public:
    CCLayerGradient() = default;
    static Ref<CCLayerGradient> layerWithColor_fadingTo(ccColor4B start, ccColor4B end);
    static Ref<CCLayerGradient> layerWithColor_fadingTo_alongVector(ccColor4B start, ccColor4B end, CGPoint vector);
    void initWithColor_fadingTo_alongVector(ccColor4B start, ccColor4B end, CGPoint vector);

    ccColor3B startColor() const { return color_; }
    void setStartColor(ccColor3B color) { setColor(color); }
    ccColor3B endColor() const { return endColor_; }
    void setEndColor(ccColor3B color);
    uint8_t startOpacity() const { return startOpacity_; }
    void setStartOpacity(uint8_t opacity);
    uint8_t endOpacity() const { return endOpacity_; }
    void setEndOpacity(uint8_t opacity);
    CGPoint vector() const { return vector_; }
    void setVector(CGPoint vector);
    bool isCompressedInterpolation() const { return compressedInterpolation_; }
    void setCompressedInterpolation(bool compressed);

    void updateColor() override;

private:
    ccColor3B endColor_;
    uint8_t startOpacity_ = 255;
    uint8_t endOpacity_ = 255;
    CGPoint vector_ = CGPointMake(0, -1);
    bool compressedInterpolation_ = true;
};
