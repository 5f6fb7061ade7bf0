/*
 * Turns the plain colour layer into a gradient by computing a colour for each corner and leaving
 * the blend between them to GL. The inherited colour is the start colour and the inherited opacity
 * scales both end opacities. Setters that affect the fill call updateColor(), which recomputes all
 * four corners.
 */
#include "engine/layers/CCLayerGradient.h"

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
    endColor_ = ccc3(end.r, end.g, end.b);
    endOpacity_ = end.a;
    startOpacity_ = start.a;
    vector_ = vector;
    // The gradient fields must be set before initWithColor(), which calls updateColor() and so
    // reads them. The 255 passed there is the opacity of the whole layer; the start's own alpha is
    // in startOpacity_.
    compressedInterpolation_ = true;
    initWithColor(ccc4(start.r, start.g, start.b, 255));
}

void CCLayerGradient::setEndColor(ccColor3B color)
{
    endColor_ = color;
    updateColor();
}

void CCLayerGradient::setStartOpacity(uint8_t opacity)
{
    startOpacity_ = opacity;
    updateColor();
}

void CCLayerGradient::setEndOpacity(uint8_t opacity)
{
    endOpacity_ = opacity;
    updateColor();
}

void CCLayerGradient::setVector(CGPoint vector)
{
    vector_ = vector;
    updateColor();
}

void CCLayerGradient::setCompressedInterpolation(bool compressed)
{
    compressedInterpolation_ = compressed;
    updateColor();
}

void CCLayerGradient::updateColor()
{
    CCLayerColor::updateColor();
    float h = std::sqrt(vector_.x * vector_.x + vector_.y * vector_.y);
    // A zero vector has no direction, so the flat fill from the base class stays.
    if (h == 0)
        return;
    CGPoint u = CGPointMake(vector_.x / h, vector_.y / h);
    if (compressedInterpolation_) {
        // Stretched so the corners reach the full start and end colours.
        float stretch = std::sqrt(2.0f) / (std::fabs(u.x) + std::fabs(u.y));
        u = CGPointMake(u.x * stretch, u.y * stretch);
    }
    float opacity = opacity_ / 255.0f;
    double s[4] = { double(color_.r), double(color_.g), double(color_.b), double(uint8_t(startOpacity_ * opacity)) };
    double e[4]
        = { double(endColor_.r), double(endColor_.g), double(endColor_.b), double(uint8_t(endOpacity_ * opacity)) };
    const double c = std::sqrt(2.0);
    // The share of the start colour at each corner, in vertex order. For (0, -1) the stretch makes
    // u.y about -1.414, so the bottom corners get 0 and the top ones 1; unstretched, they would
    // get about 0.15 and 0.85.
    const double t[4] = {
        (c + u.x + u.y) / (2 * c),
        (c - u.x + u.y) / (2 * c),
        (c + u.x - u.y) / (2 * c),
        (c - u.x - u.y) / (2 * c),
    };
    for (int i = 0; i < 4; ++i) {
        auto channel = [&](int k) { return uint8_t(e[k] + (s[k] - e[k]) * t[i]); };
        squareColors_[i] = ccc4(channel(0), channel(1), channel(2), channel(3));
    }
}
