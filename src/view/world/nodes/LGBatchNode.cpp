/*
 * Draws many polygon sprites that share one texture from a single atlas. Adding a child sorts the
 * siblings, finds its slot and inserts its polygon, then does the same for its own children;
 * removal undoes this. The descendants list and the atlas run in parallel, and each sprite stores
 * its slot, so inserting or removing one renumbers those behind it. Drawing refreshes the sprites
 * before the atlas is drawn.
 */
#include "view/world/nodes/LGBatchNode.h"

#include "platform/foundation/Assert.h"
#include "platform/gl/GL.h"
#include "view/world/nodes/LGPolygonSprite.h"
#include "view/world/render/GLStateCache.h"

Ref<LGBatchNode> LGBatchNode::batchNodeWithTexture_capacity(const Ref<CCTexture2D>& texture, uint32_t capacity)
{
    auto node = makeRef<LGBatchNode>();
    if (!node->initWithTexture_capacity(texture, capacity))
        return {};
    return node;
}

bool LGBatchNode::initWithTexture_capacity(const Ref<CCTexture2D>& texture, uint32_t capacity)
{
    if (!CCSpriteBatchNode::initWithTexture_capacity(texture, capacity))
        return false;
    // Takes the place of the base class's atlas, as this node stores polygons. Capacity is at
    // least 1 because growth works by doubling, and doubling 0 would never make room.
    auto atlas = makeRef<LGTextureAtlas>();
    if (!atlas->initWithTexture_capacity(texture, capacity ? capacity : 1))
        return false;
    m_textureAtlas = atlas;
    m_useDepthTest = true;
    return true;
}

void LGBatchNode::draw()
{
    CCNode::draw();
    if (!textureAtlas() || textureAtlas()->totalPolygons() == 0)
        return;
    GL.beginTracking();
    GL.setCapability(GL_BLEND, !m_drawOpaque);
    GL.setCapability(GL_ALPHA_TEST, m_useAlphaTest);
    GL.setCapability(GL_DEPTH_TEST, m_useDepthTest);
    for (platform::Object* object : *m_descendants)
        static_cast<CCSprite*>(object)->updateTransform();
    constexpr ccBlendFunc standard { GL_ONE, GL_ONE_MINUS_SRC_ALPHA };
    // The standard blend function is taken to be in force already; any other is set for this draw
    // and put back afterwards, so later drawing can rely on the same assumption.
    if (m_blendFunc == standard) {
        textureAtlas()->drawPolygons();
    } else {
        GL._glBlendFunc(m_blendFunc.src, m_blendFunc.dst);
        textureAtlas()->drawPolygons();
        GL._glBlendFunc(standard.src, standard.dst);
    }
    GL.endTracking();
}

void LGBatchNode::addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag)
{
    QV_ASSERT(child, "Argument must be non-nil");
    auto* sprite = dynamic_cast<LGPolygonSprite*>(child.get());
    QV_ASSERT(sprite, "sprites must support polygon mapping");
    QV_ASSERT(sprite->texture() && texture() && sprite->texture()->name() == texture()->name(),
        "CCSprite is not using the same texture id");
    // Calls CCNode directly, passing over the sprite batch's own version, because the atlas
    // insertion is done below.
    CCNode::addChild_z_tag(child, z, tag);
    // Slots follow drawing order, read from the siblings in z order.
    CCNode::sortAllChildren();
    insertChild_inAtlasAtIndex(*sprite, atlasIndexForChild_atZ(*sprite, z));
}

void LGBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Sprites are switched to drawing themselves while the list still names them; it is emptied
    // further down.
    for (platform::Object* object : *m_descendants)
        static_cast<LGPolygonSprite*>(object)->useSelfRender();
    CCNode::removeAllChildrenWithCleanup(cleanup);
    m_descendants->removeAllObjects();
    textureAtlas()->removeAllPolygons();
}

void LGBatchNode::swap_withNewIndex(uint32_t oldIndex, uint32_t newIndex)
{
    m_descendants->exchangeObjectAtIndex_withObjectAtIndex(oldIndex, newIndex);
    static_cast<LGPolygonSprite*>(m_descendants->objectAtIndex(oldIndex))->setAtlasIndex(oldIndex);
}

void LGBatchNode::increaseAtlasCapacity()
{
    bool resized = textureAtlas()->resizeCapacity(textureAtlas()->capacity() * 2);
    QV_ASSERT(resized, "XXX: SpriteSheet#increaseAtlasCapacity SHALL handle this assert");
}

void LGBatchNode::insertChild_inAtlasAtIndex(CCSprite& base, uint32_t index)
{
    auto* sprite = dynamic_cast<LGPolygonSprite*>(&base);
    QV_ASSERT(sprite, "sprites must support polygon mapping");
    QV_ASSERT(index <= m_descendants->count(), "Invalid index. Out of bounds");
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);
    // Room is made before inserting, since a full atlas has no slot for one more polygon.
    if (textureAtlas()->totalPolygons() == textureAtlas()->capacity())
        increaseAtlasCapacity();
    textureAtlas()->insertPolygon_atIndex(sprite->polygon().view(), index);
    m_descendants->insertObject_atIndex(sprite, index);
    // Everything behind the new sprite moves up one: inserting at 1 among three sprites turns old
    // slots 1 and 2 into 2 and 3.
    for (uint32_t i = index + 1; i < m_descendants->count(); ++i) {
        auto* later = static_cast<LGPolygonSprite*>(m_descendants->objectAtIndex(i));
        later->setAtlasIndex(later->atlasIndex() + 1);
    }
    // Children come last, so their slots are looked up when the parent already has its own.
    if (CCArray* kids = sprite->children()) {
        for (platform::Object* object : *kids) {
            auto& child = static_cast<CCSprite&>(*object);
            insertChild_inAtlasAtIndex(child, atlasIndexForChild_atZ(child, child.zOrder()));
        }
    }
}

void LGBatchNode::removeSpriteFromAtlas(CCSprite& base)
{
    auto* sprite = dynamic_cast<LGPolygonSprite*>(&base);
    QV_ASSERT(sprite, "sprites must support polygon mapping");
    // A sprite whose index lies past the last polygon has nothing to take out of the atlas.
    if (sprite->atlasIndex() < textureAtlas()->totalPolygons())
        textureAtlas()->removePolygonAtIndex(sprite->atlasIndex());
    sprite->setBatchNode(nullptr);
    uint32_t position = m_descendants->indexOfObject(sprite);
    if (position != CCArrayNotFound) {
        m_descendants->removeObjectAtIndex(position);
        // The list has closed up, so position now holds the first sprite behind the removed one,
        // and each from there on drops one slot.
        for (uint32_t i = position; i < m_descendants->count(); ++i) {
            auto* later = static_cast<LGPolygonSprite*>(m_descendants->objectAtIndex(i));
            later->setAtlasIndex(later->atlasIndex() - 1);
        }
    }
    // Each child is removed by its current index, which the loop above has kept in step with the
    // shrinking atlas.
    if (CCArray* kids = sprite->children()) {
        for (platform::Object* object : *kids)
            removeSpriteFromAtlas(static_cast<CCSprite&>(*object));
    }
}
