/*
 * Draws many sprites that share one texture with a single draw call on one texture atlas. Adding a
 * child gives it and its nested sprites slots at the end of the atlas and of m_descendants, and
 * marks the order as stale. Each visit first sorts, swapping quads and descendants together until
 * slots follow drawing order, then lets the descendants rewrite changed quads and draws the atlas.
 * A sprite's atlasIndex ties it to its quad, so code that moves a quad must also update that index
 * and the sprite's place in m_descendants.
 */
#include "view/engine/sprites/CCSpriteBatchNode.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/gl/GL.h"
#include "view/engine/effects/CCGridBase.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTextureCache.h"

namespace {

// Equals the blending each frame starts with, so draw can leave GL alone while the node uses it.
constexpr ccBlendFunc kBatchNodeDefaultBlend { GL_ONE, GL_ONE_MINUS_SRC_ALPHA };

CCSprite* batchSpriteAt(const CCArray& array, uint32_t index)
{
    return static_cast<CCSprite*>(array.data->items[index]);
}

// No texture counts as name 0, so a sprite without a texture matches a batch node without one.
uint32_t batchTextureName(const CCTexture2D* texture)
{
    return texture ? texture->name() : 0;
}

} // namespace

// Creation

Ref<CCSpriteBatchNode> CCSpriteBatchNode::batchNodeWithTexture(const Ref<CCTexture2D>& texture)
{
    return batchNodeWithTexture_capacity(texture, kCCSpriteBatchNodeDefaultCapacity);
}

Ref<CCSpriteBatchNode> CCSpriteBatchNode::batchNodeWithTexture_capacity(
    const Ref<CCTexture2D>& texture, uint32_t capacity)
{
    Ref<CCSpriteBatchNode> node = makeRef<CCSpriteBatchNode>();
    if (!node->initWithTexture_capacity(texture, capacity))
        return {};
    return node;
}

Ref<CCSpriteBatchNode> CCSpriteBatchNode::batchNodeWithFile(const std::string& file)
{
    return batchNodeWithFile_capacity(file, kCCSpriteBatchNodeDefaultCapacity);
}

Ref<CCSpriteBatchNode> CCSpriteBatchNode::batchNodeWithFile_capacity(const std::string& file, uint32_t capacity)
{
    Ref<CCSpriteBatchNode> node = makeRef<CCSpriteBatchNode>();
    if (!node->initWithFile_capacity(file, capacity))
        return {};
    return node;
}

bool CCSpriteBatchNode::initWithFile_capacity(const std::string& file, uint32_t capacity)
{
    // When the image gives no texture, the && stops here and no atlas is created.
    Ref<CCTexture2D> texture = CCTextureCache::sharedTextureCache()->addImage(file);
    return texture && initWithTexture_capacity(texture, capacity);
}

bool CCSpriteBatchNode::initWithTexture_capacity(const Ref<CCTexture2D>& texture, uint32_t capacity)
{
    // The default goes in first because updateBlendFunc only replaces it when needed and never
    // restores it.
    m_blendFunc = kBatchNodeDefaultBlend;
    m_textureAtlas = CCTextureAtlas::textureAtlasWithTexture_capacity(texture, capacity);
    if (!m_textureAtlas)
        return false;
    updateBlendFunc();
    m_descendants = CCArray::arrayWithCapacity(capacity);
    return true;
}

std::string CCSpriteBatchNode::description() const
{
    return platform::stringWithFormat("<%@ = %08X | Tag = %i>", ccClassName(*this), uintptr_t(this), tag());
}

// Switches to plain source-alpha blending when there is no texture or its colours aren't
// premultiplied; otherwise the current function stays. Callers therefore reset m_blendFunc
// beforehand.
void CCSpriteBatchNode::updateBlendFunc()
{
    if (!texture() || !texture()->hasPremultipliedAlpha())
        m_blendFunc = { GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA };
}

void CCSpriteBatchNode::setTexture(const Ref<CCTexture2D>& texture)
{
    m_textureAtlas->setTexture(texture);
    // Discards any blend function set earlier, so the choice depends on the new texture alone.
    m_blendFunc = kBatchNodeDefaultBlend;
    updateBlendFunc();
}

// Children

void CCSpriteBatchNode::addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag)
{
    QV_ASSERT(child, "Argument must be non-nil");
    auto* sprite = dynamic_cast<CCSprite*>(child.get());
    QV_ASSERT(sprite, "CCSpriteBatchNode only supports CCSprites as children");
    // Compares GL names, not objects: the whole atlas is drawn with one bound texture, so a sprite
    // cut from another would show the wrong picture.
    QV_ASSERT(batchTextureName(sprite->texture()) == batchTextureName(texture()),
        "CCSprite is not using the same texture id");
    CCNode::addChild_z_tag(child, z, tag);
    appendChild(*sprite);
}

void CCSpriteBatchNode::reorderChild_z(const Ref<CCNode>& child, int32_t z)
{
    QV_ASSERT(child, "Child must be non-nil");
    QV_ASSERT(children() && children()->containsObject(child.get()), "Child doesn't belong to Sprite");
    if (z == child->zOrder())
        return;
    CCNode::reorderChild_z(child, z);
}

void CCSpriteBatchNode::removeChild_cleanup(const Ref<CCNode>& child, bool cleanup)
{
    if (!child)
        return;
    QV_ASSERT(children() && children()->containsObject(child.get()),
        "CCSpriteBatchNode doesn't contain the sprite. Can't remove it");
    // Keeps the sprite alive until both steps are done, even if the lists held the last other
    // references.
    Ref<CCNode> protect = child;
    // Slots are given up while the sprite still has its children, since the whole subtree has
    // quads to remove.
    removeSpriteFromAtlas(static_cast<CCSprite&>(*child));
    CCNode::removeChild_cleanup(child, cleanup);
}

void CCSpriteBatchNode::removeChildAtIndex_cleanup(uint32_t index, bool cleanup)
{
    QV_ASSERT(children() && index < children()->count(), "Invalid index. Out of bounds");
    removeChild_cleanup(Ref<CCNode>(static_cast<CCNode*>(children()->objectAtIndex(index))), cleanup);
}

void CCSpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Walks m_descendants rather than children() because nested sprites have slots too. One that
    // outlives this call must no longer refer to this atlas.
    for (platform::Object* object : *m_descendants)
        static_cast<CCSprite*>(object)->useSelfRender();
    CCNode::removeAllChildrenWithCleanup(cleanup);
    m_descendants->removeAllObjects();
    m_textureAtlas->removeAllQuads();
}

// Sorting

void CCSpriteBatchNode::sortAllChildren()
{
    if (!isReorderChildDirty())
        return;
    CCNode::sortAllChildren();
    if (!children())
        return;
    // Nested children have to be in order before slots are handed out, because the numbering below
    // follows the arrays as they stand.
    for (platform::Object* object : *children())
        static_cast<CCNode*>(object)->sortAllChildren();
    uint32_t index = 0;
    for (platform::Object* object : *children())
        updateAtlasIndex_currentIndex(static_cast<CCSprite&>(*object), index);
    setReorderChildDirty(false);
}

// Gives the sprite the next slot and swaps out whoever held it. With A, B, C in slots 0 to 2 and
// wanted order C, A, B: placing C swaps 2 and 0, giving C, B, A; placing A swaps 2 and 1, giving
// C, A, B; B is then already in place.
void CCSpriteBatchNode::placeInAtlasOrder(CCSprite& sprite, uint32_t& index)
{
    uint32_t old = sprite.atlasIndex();
    sprite.setAtlasIndex(index);
    sprite.setOrderOfArrival(0);
    if (old != index)
        swap_withNewIndex(old, index);
    ++index;
}

// Numbers a subtree in drawing order: children with negative z, the sprite itself, then the rest.
// With childless children at z -1 and 2 and index 4, they get slots 4 and 6 and the sprite gets 5.
// The children must already be sorted by z.
void CCSpriteBatchNode::updateAtlasIndex_currentIndex(CCSprite& sprite, uint32_t& index)
{
    CCArray* kids = sprite.children();
    if (!kids || kids->count() == 0) {
        placeInAtlasOrder(sprite, index);
        return;
    }
    bool placed = false;
    // In a sorted list, a first child at z 0 or above means none lies behind the sprite.
    if (static_cast<CCNode*>(kids->objectAtIndex(0))->zOrder() >= 0) {
        placeInAtlasOrder(sprite, index);
        placed = true;
    }
    for (platform::Object* object : *kids) {
        auto& child = static_cast<CCSprite&>(*object);
        if (!placed && child.zOrder() >= 0) {
            placeInAtlasOrder(sprite, index);
            placed = true;
        }
        updateAtlasIndex_currentIndex(child, index);
    }
    // All children have negative z, so the sprite comes after the last of them.
    if (!placed)
        placeInAtlasOrder(sprite, index);
}

void CCSpriteBatchNode::swap_withNewIndex(uint32_t oldIndex, uint32_t newIndex)
{
    ccV3F_C4B_T2F_Quad* quads = m_textureAtlas->quads();
    std::swap(quads[oldIndex], quads[newIndex]);
    m_descendants->exchangeObjectAtIndex_withObjectAtIndex(oldIndex, newIndex);
    // Only the displaced sprite, now at oldIndex, needs its index corrected; placeInAtlasOrder has
    // already set the other one.
    batchSpriteAt(*m_descendants, oldIndex)->setAtlasIndex(oldIndex);
}

// Atlas maintenance

void CCSpriteBatchNode::increaseAtlasCapacity()
{
    // Grows by about a third: 29 becomes 30 * 4 / 3 = 40. Adding one first lets even an empty
    // atlas grow, from 0 to 1, then 2, then 4.
    uint32_t capacity = (m_textureAtlas->capacity() + 1) * 4 / 3;
    bool resized = m_textureAtlas->resizeCapacity(capacity);
    QV_ASSERT(resized, "XXX: CCSpriteBatchNode#increaseAtlasCapacity SHALL handle this assert");
}

void CCSpriteBatchNode::appendChild(CCSprite& sprite)
{
    // The slot taken below ignores z, so the next visit has to sort before drawing.
    setReorderChildDirty(true);
    sprite.useBatchNode(*this);
    sprite.setDirty(true);
    if (m_textureAtlas->totalQuads() == m_textureAtlas->capacity())
        increaseAtlasCapacity();
    // Read before the sprite is added, so the count is the index of the new last entry.
    uint32_t index = m_descendants->count();
    m_descendants->addObject(&sprite);
    sprite.setAtlasIndex(index);
    m_textureAtlas->insertQuad_atIndex(sprite.quad(), index);
    if (CCArray* kids = sprite.children()) {
        for (platform::Object* object : *kids)
            appendChild(static_cast<CCSprite&>(*object));
    }
}

void CCSpriteBatchNode::insertChild_inAtlasAtIndex(CCSprite& sprite, uint32_t index)
{
    sprite.useBatchNode(*this);
    sprite.setAtlasIndex(index);
    sprite.setDirty(true);
    if (m_textureAtlas->totalQuads() == m_textureAtlas->capacity())
        increaseAtlasCapacity();
    m_textureAtlas->insertQuad_atIndex(sprite.quad(), index);
    m_descendants->insertObject_atIndex(&sprite, index);
    // Sprites behind the inserted one move up a slot with their quads: inserting at 1 turns later
    // slots 1 and 2 into 2 and 3.
    for (uint32_t i = index + 1; i < m_descendants->count(); ++i) {
        CCSprite* later = batchSpriteAt(*m_descendants, i);
        later->setAtlasIndex(later->atlasIndex() + 1);
    }
    if (CCArray* kids = sprite.children()) {
        for (platform::Object* object : *kids) {
            auto& child = static_cast<CCSprite&>(*object);
            // Computed afresh for each child, since every insertion may shift the parent and the
            // brothers it is measured from.
            insertChild_inAtlasAtIndex(child, atlasIndexForChild_atZ(child, child.zOrder()));
        }
    }
}

void CCSpriteBatchNode::removeSpriteFromAtlas(CCSprite& sprite)
{
    // The slot is read before useSelfRender takes the sprite out of batch mode.
    m_textureAtlas->removeQuadAtIndex(sprite.atlasIndex());
    sprite.useSelfRender();
    uint32_t position = m_descendants->indexOfObject(&sprite);
    if (position != CCArrayNotFound) {
        m_descendants->removeObjectAtIndex(position);
        // Closes the gap in the numbering. Children removed afterwards rely on it: with a parent
        // in slot 2 and its child in 3, the child is at 2 by the time its own quad is removed.
        for (uint32_t i = position; i < m_descendants->count(); ++i) {
            CCSprite* later = batchSpriteAt(*m_descendants, i);
            later->setAtlasIndex(later->atlasIndex() - 1);
        }
    }
    if (CCArray* kids = sprite.children()) {
        for (platform::Object* object : *kids)
            removeSpriteFromAtlas(static_cast<CCSprite&>(*object));
    }
}

// Writes a quad for a sprite without adding it to the children or to m_descendants.
void CCSpriteBatchNode::addQuadFromSprite_quadIndex(CCSprite& sprite, uint32_t index)
{
    // Grows until the index fits and at least one slot is free, which may take several rounds for
    // a distant index.
    while (index >= m_textureAtlas->capacity() || m_textureAtlas->capacity() == m_textureAtlas->totalQuads())
        increaseAtlasCapacity();
    sprite.useBatchNode(*this);
    sprite.setAtlasIndex(index);
    m_textureAtlas->insertQuad_atIndex(sprite.quad(), index);
    sprite.setDirty(true);
    // Must happen now: draw updates only sprites in m_descendants, and this one isn't there. The
    // dirty mark set above keeps the call from returning early.
    sprite.updateTransform();
}

// Here z doubles as the atlas index. Descendants stay ordered by that index, which may have gaps:
// with 0, 5 and 9 present, z 7 is inserted at position 2.
void CCSpriteBatchNode::addSpriteWithoutQuad_z_tag(CCSprite& sprite, uint32_t z, int32_t tag)
{
    sprite.setAtlasIndex(z);
    uint32_t position = 0;
    uint32_t count = m_descendants->count();
    while (position < count && batchSpriteAt(*m_descendants, position)->atlasIndex() < z)
        ++position;
    m_descendants->insertObject_atIndex(&sprite, position);
    // The node's own insertion: the batch node's would append another quad.
    CCNode::addChild_z_tag(Ref<CCNode>(sprite), int32_t(z), tag);
    reorderBatch(false);
}

// Follows the last child at each level down to a sprite without children and returns that sprite's
// slot.
uint32_t CCSpriteBatchNode::highestAtlasIndexInChild(CCSprite& sprite)
{
    CCArray* kids = sprite.children();
    if (!kids || kids->count() == 0)
        return sprite.atlasIndex();
    return highestAtlasIndexInChild(static_cast<CCSprite&>(*kids->lastObject()));
}

uint32_t CCSpriteBatchNode::lowestAtlasIndexInChild(CCSprite& sprite)
{
    CCArray* kids = sprite.children();
    if (!kids || kids->count() == 0)
        return sprite.atlasIndex();
    return lowestAtlasIndexInChild(static_cast<CCSprite&>(*kids->objectAtIndex(0)));
}

// Finds the slot for a sprite that is already in its parent's children, judging by the brother
// before it. The brothers' and parent's slots must be current.
uint32_t CCSpriteBatchNode::atlasIndexForChild_atZ(CCSprite& sprite, int32_t z)
{
    CCNode* parentNode = sprite.parent();
    QV_ASSERT(parentNode && parentNode->children(), "atlasIndexForChild: the sprite has no parent");
    CCArray& brothers = *parentNode->children();
    uint32_t i = brothers.indexOfObject(&sprite);
    auto* previous = i > 0 && i != CCArrayNotFound ? static_cast<CCSprite*>(brothers.objectAtIndex(i - 1)) : nullptr;
    if (parentNode == this)
        return previous ? highestAtlasIndexInChild(*previous) + 1 : 0;
    auto& parentSprite = static_cast<CCSprite&>(*parentNode);
    // With the parent in slot 5, a first child at z 0 or above gets 6; one with negative z gets 5,
    // and inserting it there pushes the parent up.
    if (!previous)
        return parentSprite.atlasIndex() + (z >= 0 ? 1 : 0);
    // Both lie on the same side of the parent, so the sprite follows the previous brother's
    // subtree.
    if ((previous->zOrder() < 0 && z < 0) || (previous->zOrder() >= 0 && z >= 0))
        return highestAtlasIndexInChild(*previous) + 1;
    // The previous brother is behind the parent and this sprite in front, so it comes right after
    // the parent.
    return parentSprite.atlasIndex() + 1;
}

// Renumbers a subtree and returns the next free index. Starting at 3 with childless children at z
// -1 and 0, they get 3 and 5, the sprite gets 4, and 6 is returned. Only indices change; quads and
// m_descendants stay where they are.
uint32_t CCSpriteBatchNode::rebuildIndexInOrder_atlasIndex(CCSprite& sprite, uint32_t index)
{
    CCArray* kids = sprite.children();
    if (kids) {
        for (platform::Object* object : *kids) {
            auto& child = static_cast<CCSprite&>(*object);
            if (child.zOrder() < 0)
                index = rebuildIndexInOrder_atlasIndex(child, index);
        }
    }
    if (static_cast<CCNode*>(&sprite) != static_cast<CCNode*>(this)) {
        sprite.setAtlasIndex(index);
        ++index;
    }
    if (kids) {
        for (platform::Object* object : *kids) {
            auto& child = static_cast<CCSprite&>(*object);
            if (child.zOrder() >= 0)
                index = rebuildIndexInOrder_atlasIndex(child, index);
        }
    }
    return index;
}

// Drawing

void CCSpriteBatchNode::visit()
{
    if (!visible())
        return;
    Ref<CCGridBase> drawingGrid = beginVisit();
    // Sorting comes before draw because updateTransform writes each quad into the sprite's current
    // slot. Children aren't visited one by one; their quads are drawn with the atlas.
    sortAllChildren();
    transform();
    draw();
    endVisit(drawingGrid);
}

void CCSpriteBatchNode::draw()
{
    CCNode::draw();
    if (m_textureAtlas->totalQuads() == 0)
        return;
    // Clean sprites return at once; dirty ones rewrite their quads.
    uint32_t count = m_descendants->count();
    for (uint32_t i = 0; i < count; ++i)
        batchSpriteAt(*m_descendants, i)->updateTransform();
    bool ownBlend = m_blendFunc != kBatchNodeDefaultBlend;
    if (ownBlend)
        glBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_textureAtlas->drawQuads();
    // Later nodes assume the default blending, so it is put back after a different one was used.
    if (ownBlend)
        glBlendFunc(kBatchNodeDefaultBlend.src, kBatchNodeDefaultBlend.dst);
}
