/*
 * Lays a string out as a single row of equal cells, one quad per byte, each textured from a grid
 * image. The initialiser loads the grid through the base class, records the first character and
 * then calls setString, which grows the atlas, rebuilds the quads through updateAtlasValues and
 * sets how many are drawn. Bytes are not decoded, so a multi-byte UTF-8 character takes several
 * cells and a newline takes one as well.
 */
#include "view/engine/labels/CCLabelAtlas.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"

namespace {

// Quads are addressed with 16-bit indices.
constexpr size_t kLabelAtlasMaxQuads = 16384;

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
    // At least one quad, so an empty string still gives the base class a usable capacity; at most
    // 16384, as four vertices each make 65536, the full 16-bit range.
    auto capacity = uint32_t(std::min(std::max<size_t>(string.size(), 1), kLabelAtlasMaxQuads));
    if (!initWithTileFile_tileWidth_tileHeight_itemsToRender(charMapFile, itemWidth, itemHeight, capacity)) {
        LLOG_ERROR(LogGroup::Labels, "CCLabelAtlas: character map %@ could not be loaded", charMapFile);
        return false;
    }
    // Must be set before setString, which computes each cell from it.
    m_mapStartChar = startCharMap;
    setString(string);
    return true;
}

void CCLabelAtlas::setString(const std::string& string)
{
    noteDrawingChanged();
    // Beyond what 16-bit indices address the rest of the text is not shown.
    m_string = string.substr(0, kLabelAtlasMaxQuads);
    auto length = uint32_t(m_string.size());
    // The atlas only grows here; after a shorter string the old quads stay in it, and
    // m_quadsToDraw keeps them off the screen.
    if (length > m_textureAtlas->capacity())
        m_textureAtlas->resizeCapacity(length);
    updateAtlasValues();
    setContentSizeInPixels(CGSizeMake(float(length * m_itemWidth), float(m_itemHeight)));
    m_quadsToDraw = length;
}

void CCLabelAtlas::updateAtlasValues()
{
    if (m_itemsPerRow == 0)
        return;
    float textureWide = float(texture()->pixelsWide());
    float textureHigh = float(texture()->pixelsHigh());
    size_t length = std::min<size_t>(m_string.size(), m_textureAtlas->capacity());
    for (size_t i = 0; i < length; ++i) {
        // Cell number counted from the map's first character, modulo 256. With first character 46
        // and 10 cells a row, '8' (56) gives cell 10, so row 1, column 0.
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
        ccV3F_C4B_T2F_Quad quad {};
        quad.tl.vertices = { x0, height, 0 };
        quad.tl.texCoords = { left, top };
        quad.bl.vertices = { x0, 0, 0 };
        quad.bl.texCoords = { left, bottom };
        quad.tr.vertices = { x1, height, 0 };
        quad.tr.texCoords = { right, top };
        quad.br.vertices = { x1, 0, 0 };
        quad.br.texCoords = { right, bottom };
        m_textureAtlas->updateQuad_atIndex(quad, uint32_t(i));
    }
}
