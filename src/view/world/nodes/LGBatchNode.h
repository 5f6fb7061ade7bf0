#pragma once

// The engine's sprite batch node drawing polygons: every descendant is a
// polygon sprite with one slot of a world texture atlas, in drawing order, and
// the whole atlas draws with one call under the node's GL switches. The world
// atlas takes the place of the engine's quad atlas, so the engine node's own
// atlas and texture calls reach it. The base of the world tile layer.

#include "view/engine/sprites/CCSpriteBatchNode.h"
#include "view/world/nodes/LGTextureAtlas.h"

class LGPolygonSprite;

class LGBatchNode : public CCSpriteBatchNode {
public:
    static Ref<LGBatchNode> batchNodeWithTexture_capacity(const Ref<CCTexture2D>& texture, uint32_t capacity);
    bool initWithTexture_capacity(const Ref<CCTexture2D>& texture, uint32_t capacity);

    // The polygon atlas (the engine node's atlas).
    LGTextureAtlas* textureAtlas() const { return static_cast<LGTextureAtlas*>(m_textureAtlas.get()); }
    bool useAlphaTest() const { return m_useAlphaTest; }
    void setUseAlphaTest(bool on) { m_useAlphaTest = on; }
    bool drawOpaque() const { return m_drawOpaque; }
    void setDrawOpaque(bool on) { m_drawOpaque = on; }
    bool useDepthTest() const { return m_useDepthTest; }
    void setUseDepthTest(bool on) { m_useDepthTest = on; }

    void draw() override;
    void addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // The engine's sort walks the tree after a z change; slots exchange descendants here,
    // and the moved sprites (marked dirty by their new index) rewrite their polygons,
    // whatever their vertex counts, before the next draw.
    void swap_withNewIndex(uint32_t oldIndex, uint32_t newIndex) override;
    void increaseAtlasCapacity() override;
    void insertChild_inAtlasAtIndex(CCSprite& sprite, uint32_t index) override;
    void removeSpriteFromAtlas(CCSprite& sprite) override;

private:
    bool m_useAlphaTest = false;
    bool m_drawOpaque = false;
    bool m_useDepthTest = true;
};
