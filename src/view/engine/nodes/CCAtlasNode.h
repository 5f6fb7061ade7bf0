#pragma once

// A node that owns a texture atlas cut into a grid of equal cells and draws a number
// of its quads with one colour and one GL call. Subclasses say what the quads show
// (updateAtlasValues): the character-map label, the tile-map atlas.

#include "view/engine/nodes/CCNode.h"
#include "view/engine/nodes/CCRGBAProtocol.h"
#include "view/engine/textures/CCTextureAtlas.h"

#include <string>

class CCAtlasNode : public CCNode, public CCRGBAProtocol {
public:
    // Creation: cells in points; none when the image does not load.
    static Ref<CCAtlasNode> atlasWithTileFile_tileWidth_tileHeight_itemsToRender(
        const std::string& file, uint32_t tileWidth, uint32_t tileHeight, uint32_t itemsToRender);
    bool initWithTileFile_tileWidth_tileHeight_itemsToRender(
        const std::string& file, uint32_t tileWidth, uint32_t tileHeight, uint32_t itemsToRender);

    // Fills the quads; the base has nothing to show (a named exception "CCAtlasNode:Abstract").
    virtual void updateAtlasValues();
    void draw() override;

    // CCRGBAProtocol (opacity is multiplied into the drawn colour when the texture is premultiplied)
    void setColor(ccColor3B color) override;
    ccColor3B color() const override { return m_opacityModifyRGB ? m_colorUnmodified : m_color; }
    void setOpacity(uint8_t opacity) override;
    uint8_t opacity() const override { return m_opacity; }
    void setOpacityModifyRGB(bool modify) override;
    bool doesOpacityModifyRGB() const override { return m_opacityModifyRGB; }

    // Texture, atlas and blending
    CCTexture2D* texture() const { return m_textureAtlas ? m_textureAtlas->texture() : nullptr; }
    void setTexture(const Ref<CCTexture2D>& texture);
    CCTextureAtlas* textureAtlas() const { return m_textureAtlas.get(); }
    void setTextureAtlas(const Ref<CCTextureAtlas>& atlas) { m_textureAtlas = atlas; }
    ccBlendFunc blendFunc() const { return m_blendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) { m_blendFunc = blendFunc; }
    uint32_t quadsToDraw() const { return m_quadsToDraw; }
    void setQuadsToDraw(uint32_t count) { m_quadsToDraw = count; }
    uint32_t itemsPerRow() const { return m_itemsPerRow; }
    uint32_t itemsPerColumn() const { return m_itemsPerColumn; }
    const ccV3F_C4B_T2F_Quad* quads() const { return m_textureAtlas->quadsForReading(); }

protected:
    void calculateMaxItems();
    void updateBlendFunc();
    void updateOpacityModifyRGB();

    Ref<CCTextureAtlas> m_textureAtlas;
    uint32_t m_itemsPerRow = 0;
    uint32_t m_itemsPerColumn = 0;
    uint32_t m_itemWidth = 0; // pixels
    uint32_t m_itemHeight = 0;
    uint32_t m_quadsToDraw = 0;
    ccBlendFunc m_blendFunc;
    uint8_t m_opacity = 255;
    ccColor3B m_color = ccWHITE;
    ccColor3B m_colorUnmodified = ccWHITE;
    bool m_opacityModifyRGB = true;
};
