#pragma once

// Draws all its sprite descendants from one texture atlas with one GL call. Every
// descendant has one slot, and the slots follow drawing order: depth first, each
// sprite's children of negative z before it and the others after it, siblings by z
// and then by arrival. Sprites only mark themselves dirty; once per frame the batch
// node re-sorts when the order changed, lets each descendant rewrite its quad if it
// must, and draws the atlas.

#include "view/engine/nodes/CCNode.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/textures/CCTextureAtlas.h"

#include <string>

class CCSprite;

inline constexpr uint32_t kCCSpriteBatchNodeDefaultCapacity = 29;

class CCSpriteBatchNode : public CCNode {
public:
    // Creation (none when the image does not load)
    static Ref<CCSpriteBatchNode> batchNodeWithTexture(const Ref<CCTexture2D>& texture);
    static Ref<CCSpriteBatchNode> batchNodeWithTexture_capacity(const Ref<CCTexture2D>& texture, uint32_t capacity);
    static Ref<CCSpriteBatchNode> batchNodeWithFile(const std::string& file);
    static Ref<CCSpriteBatchNode> batchNodeWithFile_capacity(const std::string& file, uint32_t capacity);
    bool initWithTexture_capacity(const Ref<CCTexture2D>& texture, uint32_t capacity);
    bool initWithFile_capacity(const std::string& file, uint32_t capacity);
    std::string description() const override;

    // Node overrides
    void visit() override;
    void draw() override;
    void addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag) override;
    void reorderChild_z(const Ref<CCNode>& child, int32_t z) override;
    void removeChild_cleanup(const Ref<CCNode>& child, bool cleanup) override;
    void removeChildAtIndex_cleanup(uint32_t index, bool cleanup);
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;

    // Atlas maintenance (sprites and subclasses)
    void appendChild(CCSprite& sprite);
    virtual void insertChild_inAtlasAtIndex(CCSprite& sprite, uint32_t index);
    virtual void removeSpriteFromAtlas(CCSprite& sprite);
    uint32_t atlasIndexForChild_atZ(CCSprite& sprite, int32_t z);
    uint32_t highestAtlasIndexInChild(CCSprite& sprite);
    uint32_t lowestAtlasIndexInChild(CCSprite& sprite);
    uint32_t rebuildIndexInOrder_atlasIndex(CCSprite& sprite, uint32_t index);
    virtual void increaseAtlasCapacity();
    void reorderBatch(bool reorder) { setReorderChildDirty(reorder); }
    void updateAtlasIndex_currentIndex(CCSprite& sprite, uint32_t& index);
    // Subclasses with another atlas exchange their own slots.
    virtual void swap_withNewIndex(uint32_t oldIndex, uint32_t newIndex);

    // Tile layers keep quads without sprites: a quad written by a sprite into a chosen
    // slot, and a sprite taking over the quad already in a slot.
    void addQuadFromSprite_quadIndex(CCSprite& sprite, uint32_t index);
    void addSpriteWithoutQuad_z_tag(CCSprite& sprite, uint32_t z, int32_t tag);

    // Texture, atlas and blending
    CCTexture2D* texture() const { return m_textureAtlas ? m_textureAtlas->texture() : nullptr; }
    virtual void setTexture(const Ref<CCTexture2D>& texture);
    CCTextureAtlas* textureAtlas() const { return m_textureAtlas.get(); }
    void setTextureAtlas(const Ref<CCTextureAtlas>& atlas) { m_textureAtlas = atlas; }
    ccBlendFunc blendFunc() const { return m_blendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) { m_blendFunc = blendFunc; }
    // Every sprite drawn, in atlas order (the sprite at i has atlas index i).
    CCArray* descendants() const { return m_descendants.get(); }
    void updateBlendFunc();

protected:
    Ref<CCTextureAtlas> m_textureAtlas;
    ccBlendFunc m_blendFunc;
    Ref<CCArray> m_descendants;

private:
    void placeInAtlasOrder(CCSprite& sprite, uint32_t& index);
};
