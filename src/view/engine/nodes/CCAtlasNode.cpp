/*
 * Draws the first quads of a texture atlas in one colour. Initialisation loads the atlas, then
 * derives the blend function, the opacity rule and the grid counts from its texture. Setting the
 * colour or the opacity works out the drawn colour from the unmodified one. draw() changes GL
 * state for its own quads and afterwards puts back the default blend, white and the colour array.
 */
#include "view/engine/nodes/CCAtlasNode.h"

#include "platform/foundation/Error.h"
#include "platform/gl/GL.h"
#include "view/engine/support/ccMacros.h"

namespace {

// The blend for colours already multiplied by their alpha. draw() touches GL blending only when
// the node's own function differs from this one.
constexpr ccBlendFunc kAtlasNodeDefaultBlend { GL_ONE, GL_ONE_MINUS_SRC_ALPHA };

} // namespace

Ref<CCAtlasNode> CCAtlasNode::atlasWithTileFile_tileWidth_tileHeight_itemsToRender(
    const std::string& file, uint32_t tileWidth, uint32_t tileHeight, uint32_t itemsToRender)
{
    Ref<CCAtlasNode> node = makeRef<CCAtlasNode>();
    if (!node->initWithTileFile_tileWidth_tileHeight_itemsToRender(file, tileWidth, tileHeight, itemsToRender))
        return {};
    return node;
}

bool CCAtlasNode::initWithTileFile_tileWidth_tileHeight_itemsToRender(
    const std::string& file, uint32_t tileWidth, uint32_t tileHeight, uint32_t itemsToRender)
{
    float scale = CC_CONTENT_SCALE_FACTOR();
    // Points become pixels and the fraction is cut off: 15 points at a scale of 1.5 give 22.
    m_itemWidth = uint32_t(float(tileWidth) * scale);
    m_itemHeight = uint32_t(float(tileHeight) * scale);
    m_opacity = 255;
    m_color = m_colorUnmodified = ccWHITE;
    m_opacityModifyRGB = true;
    m_blendFunc = kAtlasNodeDefaultBlend;
    m_textureAtlas = CCTextureAtlas::textureAtlasWithFile_capacity(file, itemsToRender);
    if (!m_textureAtlas)
        return false;
    // These three calls read the texture, so they have to come after the atlas is loaded.
    updateBlendFunc();
    updateOpacityModifyRGB();
    calculateMaxItems();
    m_quadsToDraw = itemsToRender;
    return true;
}

void CCAtlasNode::updateAtlasValues()
{
    noteDrawingChanged();
    throw platform::NamedException("CCAtlasNode:Abstract", "updateAtlasValue not overriden");
}

void CCAtlasNode::calculateMaxItems()
{
    CGSize size = texture()->contentSizeInPixels();
    // Whole cells only: a texture 256 pixels wide with cells of 30 gives 8 per row. A cell size of
    // 0 gives a count of 0 and avoids the division.
    m_itemsPerColumn = m_itemHeight ? uint32_t(size.height / float(m_itemHeight)) : 0;
    m_itemsPerRow = m_itemWidth ? uint32_t(size.width / float(m_itemWidth)) : 0;
}

void CCAtlasNode::updateBlendFunc()
{
    noteDrawingChanged();
    if (!texture() || !texture()->hasPremultipliedAlpha())
        m_blendFunc = { GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA };
}

void CCAtlasNode::updateOpacityModifyRGB()
{
    m_opacityModifyRGB = texture() && texture()->hasPremultipliedAlpha();
}

void CCAtlasNode::setTexture(const Ref<CCTexture2D>& texture)
{
    noteDrawingChanged();
    m_textureAtlas->setTexture(texture);
    updateBlendFunc();
    updateOpacityModifyRGB();
}

void CCAtlasNode::setColor(ccColor3B color)
{
    noteDrawingChanged();
    m_color = m_colorUnmodified = color;
    if (m_opacityModifyRGB) {
        // Worked from the colour passed in, not from the last product, so repeated calls do not
        // darken it: red 200 at opacity 128 gives 200 * 128 / 255 = 100.
        m_color.r = uint8_t(color.r * m_opacity / 255);
        m_color.g = uint8_t(color.g * m_opacity / 255);
        m_color.b = uint8_t(color.b * m_opacity / 255);
    }
}

void CCAtlasNode::setOpacity(uint8_t opacity)
{
    noteDrawingChanged();
    m_opacity = opacity;
    if (m_opacityModifyRGB)
        setColor(m_colorUnmodified);
}

void CCAtlasNode::setOpacityModifyRGB(bool modify)
{
    // color() chooses its field by the flag, so it is read before the flag changes; read
    // afterwards, it could return the colour already multiplied by the opacity.
    ccColor3B current = color();
    m_opacityModifyRGB = modify;
    setColor(current);
}

void CCAtlasNode::draw()
{
    CCNode::draw();
    if (m_quadsToDraw == 0)
        return;
    // With the colour array off, GL uses the current colour for the vertices.
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4ub(m_color.r, m_color.g, m_color.b, m_opacity);
    bool ownBlend = m_blendFunc != kAtlasNodeDefaultBlend;
    if (ownBlend)
        glBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    // The count comes from a plain setter, so it is capped at what the atlas can hold.
    m_textureAtlas->drawNumberOfQuads(std::min(m_quadsToDraw, m_textureAtlas->capacity()));
    if (ownBlend)
        glBlendFunc(kAtlasNodeDefaultBlend.src, kAtlasNodeDefaultBlend.dst);
    glColor4ub(255, 255, 255, 255);
    glEnableClientState(GL_COLOR_ARRAY);
}
