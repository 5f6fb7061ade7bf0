#pragma once

// A colour layer whose fill runs from a start colour and opacity to an end colour and
// opacity along a vector (default (0, -1): start at the top, end at the bottom).

#include "view/engine/layers/CCLayerColor.h"

class CCLayerGradient : public CCLayerColor {
public:
    CCLayerGradient() = default;
    static Ref<CCLayerGradient> layerWithColor_fadingTo(ccColor4B start, ccColor4B end);
    static Ref<CCLayerGradient> layerWithColor_fadingTo_alongVector(ccColor4B start, ccColor4B end, CGPoint vector);
    void initWithColor_fadingTo_alongVector(ccColor4B start, ccColor4B end, CGPoint vector);

    ccColor3B startColor() const { return m_color; }
    void setStartColor(ccColor3B color) { setColor(color); }
    ccColor3B endColor() const { return m_endColor; }
    void setEndColor(ccColor3B color);
    uint8_t startOpacity() const { return m_startOpacity; }
    void setStartOpacity(uint8_t opacity);
    uint8_t endOpacity() const { return m_endOpacity; }
    void setEndOpacity(uint8_t opacity);
    CGPoint vector() const { return m_vector; }
    void setVector(CGPoint vector);
    bool isCompressedInterpolation() const { return m_compressedInterpolation; }
    void setCompressedInterpolation(bool compressed);

    void updateColor() override;

private:
    ccColor3B m_endColor;
    uint8_t m_startOpacity = 255;
    uint8_t m_endOpacity = 255;
    CGPoint m_vector = CGPointMake(0, -1);
    bool m_compressedInterpolation = true;
};
