/*
 * Computes the four corner colours of a colour layer by projecting each corner onto the gradient
 * vector; OpenGL then interpolates between them. The setters here end in updateColor, and the
 * inherited setColor and setOpacity reach it through the virtual call, so the corners follow each
 * change.
 */
#include "view/engine/layers/CCLayerGradient.h"

#include <cmath>

Ref<CCLayerGradient> CCLayerGradient::layerWithColor_fadingTo(ccColor4B start, ccColor4B end)
{
    return layerWithColor_fadingTo_alongVector(start, end, CGPointMake(0, -1));
}

Ref<CCLayerGradient> CCLayerGradient::layerWithColor_fadingTo_alongVector(
    ccColor4B start, ccColor4B end, CGPoint vector)
{
    Ref<CCLayerGradient> layer = makeRef<CCLayerGradient>();
    layer->initWithColor_fadingTo_alongVector(start, end, vector);
    return layer;
}

void CCLayerGradient::initWithColor_fadingTo_alongVector(ccColor4B start, ccColor4B end, CGPoint vector)
{
    m_endColor = ccc3(end.r, end.g, end.b);
    m_endOpacity = end.a;
    m_startOpacity = start.a;
    m_vector = vector;
    m_compressedInterpolation = true;
    // Comes last because it calls updateColor, which reads the fields set above. The start alpha
    // lives in m_startOpacity, so the layer's own opacity begins at 255 and scales both ends.
    initWithColor(ccc4(start.r, start.g, start.b, 255));
}

void CCLayerGradient::setEndColor(ccColor3B color)
{
    m_endColor = color;
    updateColor();
}

void CCLayerGradient::setStartOpacity(uint8_t opacity)
{
    m_startOpacity = opacity;
    updateColor();
}

void CCLayerGradient::setEndOpacity(uint8_t opacity)
{
    m_endOpacity = opacity;
    updateColor();
}

void CCLayerGradient::setVector(CGPoint vector)
{
    noteDrawingChanged();
    m_vector = vector;
    updateColor();
}

void CCLayerGradient::setCompressedInterpolation(bool compressed)
{
    noteDrawingChanged();
    m_compressedInterpolation = compressed;
    updateColor();
}

void CCLayerGradient::updateColor()
{
    noteDrawingChanged();
    CCLayerColor::updateColor();
    float h = std::sqrt(m_vector.x * m_vector.x + m_vector.y * m_vector.y);
    // A zero vector has no direction: the corners keep the plain start colour that the base call
    // just gave them.
    if (h == 0)
        return;
    CGPoint u = CGPointMake(m_vector.x / h, m_vector.y / h);
    if (m_compressedInterpolation) {
        // Stretched so the corners reach the full start and end colours.
        float stretch = std::sqrt(2.0f) / (std::fabs(u.x) + std::fabs(u.y));
        u = CGPointMake(u.x * stretch, u.y * stretch);
    }
    // The layer opacity scales both ends: a start opacity of 200 under a layer opacity of 128
    // gives 100.
    float opacity = m_opacity / 255.0f;
    double s[4]
        = { double(m_color.r), double(m_color.g), double(m_color.b), double(uint8_t(m_startOpacity * opacity)) };
    double e[4]
        = { double(m_endColor.r), double(m_endColor.g), double(m_endColor.b), double(uint8_t(m_endOpacity * opacity)) };
    const double c = std::sqrt(2.0);
    // Each t is a corner's share of the start colour. For the vector (0, -1), the compressed u is
    // (0, -1.414), which gives 0 at the two bottom corners and 1 at the two top ones. Uncompressed
    // they are about 0.15 and 0.85.
    const double t[4] = {
        (c + u.x + u.y) / (2 * c),
        (c - u.x + u.y) / (2 * c),
        (c + u.x - u.y) / (2 * c),
        (c - u.x - u.y) / (2 * c),
    };
    for (int i = 0; i < 4; ++i) {
        auto channel = [&](int k) { return uint8_t(e[k] + (s[k] - e[k]) * t[i]); };
        m_squareColors[i] = ccc4(channel(0), channel(1), channel(2), channel(3));
    }
}
