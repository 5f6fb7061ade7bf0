/*
 * Turns a string into one textured quad per byte, cut from a grid of equal cells in a
 * character-map texture, and draws them all with one indexed call. Initialisation loads the
 * texture, settles blending and the cell counts, then sets the string, which rebuilds the quads.
 * Colour and opacity live outside the quads and are applied at draw time, so changing them
 * rebuilds nothing.
 */
#include "engine/CCLabelAtlas.h"

#include "core/LLogMacro.h"
#include "engine/CCTextureCache.h"
#include "engine/ccMacros.h"
#include "platform/gl/GL.h"

namespace {

// draw takes this function as the one already current in GL, and puts it back after using another.
constexpr ccBlendFunc kLabelAtlasBlendFunc { GL_ONE, GL_ONE_MINUS_SRC_ALPHA };
// Quads are addressed with 16-bit indices.
constexpr size_t kMaxQuads = 16384;

} // namespace

Ref<CCLabelAtlas> CCLabelAtlas::labelWithString_charMapFile_itemWidth_itemHeight_startCharMap(const std::string& string,
    const std::string& charMapFile, uint32_t itemWidth, uint32_t itemHeight, uint8_t startCharMap)
{
    Ref<CCLabelAtlas> label = makeRef<CCLabelAtlas>();
    if (!label->initWithString_charMapFile_itemWidth_itemHeight_startCharMap(
            string, charMapFile, itemWidth, itemHeight, startCharMap))
        return {};
    return label;
}

bool CCLabelAtlas::initWithString_charMapFile_itemWidth_itemHeight_startCharMap(const std::string& string,
    const std::string& charMapFile, uint32_t itemWidth, uint32_t itemHeight, uint8_t startCharMap)
{
    Ref<CCTexture2D> texture = CCTextureCache::sharedTextureCache()->addImage(charMapFile);
    if (!texture) {
        LLOG_ERROR("Labels", "CCLabelAtlas: character map %@ could not be loaded", charMapFile);
        return false;
    }
    float scale = CC_CONTENT_SCALE_FACTOR();
    // Cell sizes arrive in points and are kept in pixels: 12 at a scale factor of 2 becomes 24.
    m_itemWidth = uint32_t(float(itemWidth) * scale);
    m_itemHeight = uint32_t(float(itemHeight) * scale);
    m_opacity = 255;
    m_color = m_colorUnmodified = ccWHITE;
    m_opacityModifyRGB = true;
    m_blendFunc = kLabelAtlasBlendFunc;
    m_texture = texture;
    updateBlendFunc();
    m_opacityModifyRGB = m_texture->hasPremultipliedAlpha();
    // Needs the texture and the pixel cell size, and must precede setString, which divides by the
    // cells per row.
    calculateMaxItems();
    m_mapStartChar = startCharMap;
    setString(string);
    return true;
}

void CCLabelAtlas::calculateMaxItems()
{
    CGSize size = m_texture->contentSizeInPixels();
    // Partial cells are dropped: 100 pixels hold 8 cells of 12. A zero cell size gives 0 rather
    // than a division by zero.
    m_itemsPerColumn = m_itemHeight ? uint32_t(size.height / float(m_itemHeight)) : 0;
    m_itemsPerRow = m_itemWidth ? uint32_t(size.width / float(m_itemWidth)) : 0;
}

void CCLabelAtlas::updateBlendFunc()
{
    if (!m_texture || !m_texture->hasPremultipliedAlpha())
        m_blendFunc = { GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA };
}

void CCLabelAtlas::setTexture(const Ref<CCTexture2D>& texture)
{
    m_texture = texture;
    updateBlendFunc();
    setOpacityModifyRGB(m_texture && m_texture->hasPremultipliedAlpha());
}

void CCLabelAtlas::setString(const std::string& string)
{
    // Beyond what 16-bit indices address the rest of the text is not shown.
    m_string = string.substr(0, kMaxQuads);
    updateAtlasValues();
    auto length = uint32_t(m_string.size());
    setContentSizeInPixels(CGSizeMake(float(length * m_itemWidth), float(m_itemHeight)));
    m_quadsToDraw = length;
}

void CCLabelAtlas::updateAtlasValues()
{
    size_t length = m_string.size();
    m_quads.assign(length, ccV3F_C4B_T2F_Quad {});
    // Indices depend on a quad's position and not on its character, so they are rebuilt only for a
    // string longer than any before.
    if (length > m_indices.size() / 6) {
        m_indices.resize(length * 6);
        for (size_t i = 0; i < length; ++i) {
            // Quad 2 starts at corner 8 and gets the triangles 8, 9, 10 and 11, 10, 9. With 16384
            // quads the last corner is 65535, which still fits.
            auto base = uint16_t(i * 4);
            uint16_t* index = &m_indices[i * 6];
            index[0] = base;
            index[1] = base + 1;
            index[2] = base + 2;
            index[3] = base + 3;
            index[4] = base + 2;
            index[5] = base + 1;
        }
    }
    // The quads were zeroed above, so they cover no area.
    if (!m_texture || m_itemsPerRow == 0)
        return;
    float textureWide = float(m_texture->pixelsWide());
    float textureHigh = float(m_texture->pixelsHigh());
    for (size_t i = 0; i < length; ++i) {
        // The outer cast wraps the difference into 0 to 255, so a character below the first one
        // never gives a negative cell. With first character 32 and 10 cells per row, 'A' (65) is
        // cell 33, in row 3 and column 3.
        uint32_t a = uint8_t(uint8_t(m_string[i]) - m_mapStartChar);
        float row = float(a / m_itemsPerRow);
        float column = float(a % m_itemsPerRow);
        float left = column * float(m_itemWidth) / textureWide;
        float right = left + float(m_itemWidth) / textureWide;
        float top = row * float(m_itemHeight) / textureHigh;
        float bottom = top + float(m_itemHeight) / textureHigh;
        float x0 = float(i * m_itemWidth);
        float x1 = float((i + 1) * m_itemWidth);
        float height = float(m_itemHeight);
        ccV3F_C4B_T2F_Quad& quad = m_quads[i];
        // Vertex y grows upwards while the cell's upper edge has the smaller texture coordinate,
        // so height pairs with top.
        quad.tl.vertices = { x0, height, 0 };
        quad.tl.texCoords = { left, top };
        quad.bl.vertices = { x0, 0, 0 };
        quad.bl.texCoords = { left, bottom };
        quad.tr.vertices = { x1, height, 0 };
        quad.tr.texCoords = { right, top };
        quad.br.vertices = { x1, 0, 0 };
        quad.br.texCoords = { right, bottom };
    }
}

void CCLabelAtlas::setColor(ccColor3B color)
{
    // The requested colour is kept beside the drawn one because the scaling loses precision: 200
    // at opacity 128 is drawn as 100, and at opacity 0 nothing is left to restore from.
    m_color = m_colorUnmodified = color;
    if (m_opacityModifyRGB) {
        m_color.r = uint8_t(color.r * m_opacity / 255);
        m_color.g = uint8_t(color.g * m_opacity / 255);
        m_color.b = uint8_t(color.b * m_opacity / 255);
    }
}

void CCLabelAtlas::setOpacity(uint8_t opacity)
{
    m_opacity = opacity;
    if (m_opacityModifyRGB)
        setColor(m_colorUnmodified);
}

void CCLabelAtlas::setOpacityModifyRGB(bool modify)
{
    // Must be read before the flag changes: after switching the flag off, color() would return the
    // dimmed colour as the requested one.
    ccColor3B current = color();
    m_opacityModifyRGB = modify;
    setColor(current);
}

void CCLabelAtlas::draw()
{
    CCNode::draw();
    if (!m_texture || m_quadsToDraw == 0)
        return;
    // The quads' own colour fields are never filled in, so the colour array is off during the draw
    // and one colour serves all corners.
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4ub(m_color.r, m_color.g, m_color.b, m_opacity);
    bool ownBlend = m_blendFunc != kLabelAtlasBlendFunc;
    if (ownBlend)
        glBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    glBindTexture(GL_TEXTURE_2D, m_texture->name());
    const auto* corner = reinterpret_cast<const char*>(m_quads.data());
    // The stride is one corner, not one quad, since the indices count corners.
    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F);
    glVertexPointer(3, GL_FLOAT, stride, corner + offsetof(ccV3F_C4B_T2F, vertices));
    glTexCoordPointer(2, GL_FLOAT, stride, corner + offsetof(ccV3F_C4B_T2F, texCoords));
    glDrawElements(GL_TRIANGLES, GLsizei(m_quadsToDraw * 6), GL_UNSIGNED_SHORT, m_indices.data());
    if (ownBlend)
        glBlendFunc(kLabelAtlasBlendFunc.src, kLabelAtlasBlendFunc.dst);
    glColor4ub(255, 255, 255, 255);
    glEnableClientState(GL_COLOR_ARRAY);
}
