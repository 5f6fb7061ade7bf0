#pragma once

// A label from a character map: an image cut into equal cells, one per character from
// the map's first character on. The director's frame counter is one. Its quads are drawn
// with one call and one colour.

#include "engine/CCLabelProtocol.h"
#include "engine/CCNode.h"
#include "engine/CCRGBAProtocol.h"
#include "engine/CCTexture2D.h"
#include "engine/ccTypes.h"

#include <vector>

class CCLabelAtlas : public CCNode, public CCLabelProtocol, public CCRGBAProtocol {
public:
    // Cell sizes in points; none when the character map does not load.
    static Ref<CCLabelAtlas> labelWithString_charMapFile_itemWidth_itemHeight_startCharMap(const std::string& string,
        const std::string& charMapFile, uint32_t itemWidth, uint32_t itemHeight, uint8_t startCharMap);
    bool initWithString_charMapFile_itemWidth_itemHeight_startCharMap(const std::string& string,
        const std::string& charMapFile, uint32_t itemWidth, uint32_t itemHeight, uint8_t startCharMap);

    // CCLabelProtocol
    void setString(const std::string& string) override;
    std::string string() const override { return m_string; }
    void updateAtlasValues();

    // CCRGBAProtocol
    void setColor(ccColor3B color) override;
    ccColor3B color() const override { return m_opacityModifyRGB ? m_colorUnmodified : m_color; }
    void setOpacity(uint8_t opacity) override;
    uint8_t opacity() const override { return m_opacity; }
    void setOpacityModifyRGB(bool modify) override;
    bool doesOpacityModifyRGB() const override { return m_opacityModifyRGB; }

    CCTexture2D* texture() const { return m_texture.get(); }
    void setTexture(const Ref<CCTexture2D>& texture);
    ccBlendFunc blendFunc() const { return m_blendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) { m_blendFunc = blendFunc; }
    uint32_t quadsToDraw() const { return m_quadsToDraw; }
    const std::vector<ccV3F_C4B_T2F_Quad>& quads() const { return m_quads; }
    uint32_t itemsPerRow() const { return m_itemsPerRow; }
    uint32_t itemsPerColumn() const { return m_itemsPerColumn; }

    void draw() override;

private:
    void calculateMaxItems();
    void updateBlendFunc();

    Ref<CCTexture2D> m_texture;
    std::vector<ccV3F_C4B_T2F_Quad> m_quads;
    std::vector<uint16_t> m_indices;
    uint32_t m_itemsPerRow = 0;
    uint32_t m_itemsPerColumn = 0;
    uint32_t m_itemWidth = 0;
    uint32_t m_itemHeight = 0;
    uint32_t m_quadsToDraw = 0;
    ccBlendFunc m_blendFunc;
    uint8_t m_opacity = 255;
    ccColor3B m_color = ccWHITE;
    ccColor3B m_colorUnmodified = ccWHITE;
    bool m_opacityModifyRGB = true;
    std::string m_string;
    uint8_t m_mapStartChar = 0;
};
