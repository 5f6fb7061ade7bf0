/*
 * Draws a rectangle of one colour from four vertices and four corner colours kept ready between
 * frames. Size changes rewrite the vertices, colour and opacity changes go through updateColor(),
 * and draw() just hands both arrays to GL. Subclasses can override updateColor() to give the
 * corners different colours.
 */
#include "engine/layers/CCLayerColor.h"

#include "engine/CCDirector.h"
#include "engine/ccMacros.h"
#include "platform/gl/GL.h"

namespace {

constexpr ccBlendFunc kDefaultBlend { GL_ONE, GL_ONE_MINUS_SRC_ALPHA };

// Without a current director the size is zero, so a layer made then has no area.
CGSize windowSize()
{
    CCDirector* director = CCDirector::currentDirector();
    return director ? director->winSize() : CGSizeZero;
}

} // namespace

CCLayerColor::CCLayerColor()
{
    // During construction virtual calls stay in this class, so this runs its own updateColor()
    // even when a subclass is being built.
    initWithColor_width_height(ccc4(0, 0, 0, 0), 0, 0);
}

Ref<CCLayerColor> CCLayerColor::layerWithColor_width_height(ccColor4B color, float width, float height)
{
    Ref<CCLayerColor> layer = makeRef<CCLayerColor>();
    layer->initWithColor_width_height(color, width, height);
    return layer;
}

Ref<CCLayerColor> CCLayerColor::layerWithColor(ccColor4B color)
{
    Ref<CCLayerColor> layer = makeRef<CCLayerColor>();
    layer->initWithColor(color);
    return layer;
}

void CCLayerColor::initWithColor_width_height(ccColor4B color, float width, float height)
{
    blendFunc_ = kDefaultBlend;
    color_ = ccc3(color.r, color.g, color.b);
    opacity_ = color.a;
    // Corner 0 stays at the origin: setContentSize() writes just the other three.
    for (ccVertex2F& vertex : squareVertices_)
        vertex = {};
    updateColor();
    setContentSize(CGSizeMake(width, height));
}

void CCLayerColor::initWithColor(ccColor4B color)
{
    CGSize size = windowSize();
    initWithColor_width_height(color, size.width, size.height);
}

// Vertices are in pixels while the base class gets points: 100 x 50 at a scale factor of 2 gives a
// far corner of (200, 100).
void CCLayerColor::setContentSize(CGSize size)
{
    float factor = CC_CONTENT_SCALE_FACTOR();
    float w = size.width * factor, h = size.height * factor;
    squareVertices_[1] = { w, 0 };
    squareVertices_[2] = { 0, h };
    squareVertices_[3] = { w, h };
    CCLayer::setContentSize(size);
}

void CCLayerColor::changeWidth_height(float width, float height)
{
    setContentSize(CGSizeMake(width, height));
}

void CCLayerColor::changeWidth(float width)
{
    setContentSize(CGSizeMake(width, contentSize().height));
}

void CCLayerColor::changeHeight(float height)
{
    setContentSize(CGSizeMake(contentSize().width, height));
}

void CCLayerColor::setColor(ccColor3B color)
{
    color_ = color;
    updateColor();
}

void CCLayerColor::setOpacity(uint8_t opacity)
{
    opacity_ = opacity;
    updateColor();
}

void CCLayerColor::updateColor()
{
    for (ccColor4B& corner : squareColors_)
        corner = ccc4(color_.r, color_.g, color_.b, opacity_);
}

void CCLayerColor::draw()
{
    // The layer has no texture coordinates, so texturing is off for this draw and turned on again
    // at the end for the nodes that follow.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glVertexPointer(2, GL_FLOAT, 0, squareVertices_);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, squareColors_);

    bool newBlend = false;
    // A custom blend wins. Otherwise a translucent layer blends by source alpha, because its
    // corner colours are not multiplied by opacity: 200 at opacity 128 adds about 100. At opacity
    // 255 the default blend is left as it is.
    if (!(blendFunc_ == kDefaultBlend)) {
        newBlend = true;
        glBlendFunc(blendFunc_.src, blendFunc_.dst);
    } else if (opacity_ != 255) {
        newBlend = true;
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    // The strip forms triangles from corners 0, 1, 2 and 1, 2, 3, which together fill the
    // rectangle.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (newBlend)
        glBlendFunc(kDefaultBlend.src, kDefaultBlend.dst);

    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
}
