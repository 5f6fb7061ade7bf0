/*
 * Draws a rectangle as a four-vertex triangle strip. Size changes rewrite the vertex array in
 * pixels, and colour or opacity changes rewrite the corner colours through the virtual
 * updateColor, which a subclass can override to colour the corners differently. draw hands both
 * arrays to OpenGL, then turns texturing back on and restores the default blend for whatever is
 * drawn next.
 */
#include "view/engine/layers/CCLayerColor.h"

#include "platform/gl/GL.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/support/ccMacros.h"

namespace {

constexpr ccBlendFunc kDefaultBlend { GL_ONE, GL_ONE_MINUS_SRC_ALPHA };

CGSize windowSize()
{
    CCDirector* director = CCDirector::currentDirector();
    return director ? director->winSize() : CGSizeZero;
}

} // namespace

CCLayerColor::CCLayerColor()
{
    // Virtual calls made from a constructor stop at this class, so a subclass's updateColor does
    // not run here.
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
    m_blendFunc = kDefaultBlend;
    m_color = ccc3(color.r, color.g, color.b);
    m_opacity = color.a;
    // Vertex 0 has to be the origin: setContentSize writes only the other three.
    for (ccVertex2F& vertex : m_squareVertices)
        vertex = {};
    updateColor();
    setContentSize(CGSizeMake(width, height));
}

void CCLayerColor::initWithColor(ccColor4B color)
{
    CGSize size = windowSize();
    initWithColor_width_height(color, size.width, size.height);
}

void CCLayerColor::setContentSize(CGSize size)
{
    noteDrawingChanged();
    // Points become pixels: with a factor of 2, a 480 x 320 layer gets w = 960 and h = 640.
    float factor = CC_CONTENT_SCALE_FACTOR();
    float w = size.width * factor, h = size.height * factor;
    m_squareVertices[1] = { w, 0 };
    m_squareVertices[2] = { 0, h };
    m_squareVertices[3] = { w, h };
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
    m_color = color;
    updateColor();
}

void CCLayerColor::setOpacity(uint8_t opacity)
{
    m_opacity = opacity;
    updateColor();
}

void CCLayerColor::updateColor()
{
    noteDrawingChanged();
    for (ccColor4B& corner : m_squareColors)
        corner = ccc4(m_color.r, m_color.g, m_color.b, m_opacity);
}

void CCLayerColor::draw()
{
    // With the texture array left on, glDrawArrays would read coordinates through a pointer this
    // layer never sets.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glVertexPointer(2, GL_FLOAT, 0, m_squareVertices);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, m_squareColors);

    bool newBlend = false;
    // A blend function set by the caller is used whatever the opacity. With the default one, an
    // m_opacity below 255 needs source-alpha blending, because the corner colours are not
    // multiplied by their alpha.
    if (!(m_blendFunc == kDefaultBlend)) {
        newBlend = true;
        glBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    } else if (m_opacity != 255) {
        newBlend = true;
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (newBlend)
        glBlendFunc(kDefaultBlend.src, kDefaultBlend.dst);

    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
}
