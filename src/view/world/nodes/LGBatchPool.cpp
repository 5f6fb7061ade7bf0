#include "view/world/nodes/LGBatchPool.h"

#include "platform/foundation/Assert.h"
#include "platform/gl/GL.h"
#include "view/engine/support/CCArray.h"
#include "view/world/nodes/LGNode.h"
#include "view/world/nodes/LGPolygonSprite.h"
#include "view/world/nodes/LGTextureAtlas.h"
#include "view/world/render/GLStateCache.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>

// Sort keys: bits 0-15 the collection order, bits 16-31 the whole depth offset by
// 4096, then the mode's own fields.

namespace {

uint64_t poolKeyLowBits(const node_entry_t* entry)
{
    uint64_t depth = uint64_t(uint16_t(entry->wholeDepth + 4096));
    return uint64_t(entry->order) | depth << 16;
}

uint8_t poolLayerOf(uint8_t drawingLayer)
{
    return drawingLayer < 11 ? 0 : drawingLayer < 241 ? 1 : 2;
}

// Keeps the depth field of the key inside its 16 bits: deeper sprites share its
// ends instead of wrapping round to the other end.
int32_t poolWholeDepth(float z)
{
    if (!std::isfinite(z))
        return z > 0 ? kLGSortKeyMaxWholeDepth : kLGSortKeyMinWholeDepth;
    float whole = std::clamp(std::trunc(z), float(kLGSortKeyMinWholeDepth), float(kLGSortKeyMaxWholeDepth));
    return int32_t(whole);
}

} // namespace

void LGSortKeyFunctionLayerTextureDepth(const node_entry_t* entry, uint64_t* sortKey)
{
    QV_ASSERT(entry && sortKey, "Invalid parameters for nodeEntry or sortKey");
    *sortKey = poolKeyLowBits(entry) | uint64_t(entry->textureId) << 32 | uint64_t(entry->drawingLayer) << 40
        | uint64_t(entry->notOpaque & 3) << 48;
}

void LGSortKeyFunctionLayerDepth(const node_entry_t* entry, uint64_t* sortKey)
{
    QV_ASSERT(entry && sortKey, "Invalid parameters for nodeEntry or sortKey");
    *sortKey = poolKeyLowBits(entry) | uint64_t(entry->drawingLayer) << 32 | uint64_t(entry->notOpaque & 3) << 40;
}

void LGSortKeyFunctionDepth(const node_entry_t* entry, uint64_t* sortKey)
{
    QV_ASSERT(entry && sortKey, "Invalid parameters for nodeEntry or sortKey");
    *sortKey = poolKeyLowBits(entry) | uint64_t(entry->poolLayer & 15) << 32 | uint64_t(entry->notOpaque & 3) << 36;
}

namespace {

// A removed subtree forgets the pool all the way down: a node left pointing at a
// pool it no longer belongs to would call into it (or into freed memory) later.
void poolForgetSubtree(CCNode& node, LGBatchPool* pool)
{
    if (auto* sprite = dynamic_cast<LGPolygonSprite*>(&node)) {
        if (sprite->batchNode() == pool)
            sprite->useSelfRender();
    } else if (auto* worldNode = dynamic_cast<LGNode*>(&node)) {
        if (worldNode->batchNode() == pool)
            worldNode->setBatchNode(nullptr);
    }
    if (CCArray* kids = node.children()) {
        for (platform::Object* object : *kids)
            poolForgetSubtree(*static_cast<CCNode*>(object), pool);
    }
}

} // namespace

LGBatchPool::LGBatchPool()
{
    initWithCapacity_sortMode(kDefaultCapacity, 0);
}

LGBatchPool::~LGBatchPool()
{
    // Nodes that outlive the pool (held elsewhere) must not point at it.
    if (children()) {
        for (platform::Object* object : *children())
            poolForgetSubtree(*static_cast<CCNode*>(object), this);
    }
}

void LGBatchPool::initWithCapacity_sortMode(uint32_t capacity, int32_t mode)
{
    m_capacity = std::max<uint32_t>(capacity, 1);
    m_nodeList.assign(m_capacity, node_entry_t {});
    m_batches.assign(kBatchArrayCount, node_batch {});
    m_blendFunc = { GL_ONE, GL_ONE_MINUS_SRC_ALPHA };
    m_alphaFunc = { GL_GREATER, 0.05f };
    setSortMode(mode);
}

void LGBatchPool::setSortMode(int32_t mode)
{
    if (mode != m_sortMode)
        noteDrawingChanged();
    m_sortMode = mode;
    switch (mode) {
    case 0:
        m_sortKeyFunction = LGSortKeyFunctionLayerTextureDepth;
        break;
    case 1:
        m_sortKeyFunction = LGSortKeyFunctionLayerDepth;
        break;
    case 2:
        m_sortKeyFunction = LGSortKeyFunctionDepth;
        break;
    default:
        break;
    }
}

// Children

void LGBatchPool::addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag)
{
    QV_ASSERT(child, "Argument must be non-nil");
    setTextureAtlasForNode(*child);
    CCNode::addChild_z_tag(child, z, tag);
}

void LGBatchPool::addSprite_z_tag(const Ref<LGPolygonSprite>& sprite, int32_t z, int32_t tag)
{
    addChild_z_tag(sprite, z, tag);
}

void LGBatchPool::addSprite(const Ref<LGPolygonSprite>& sprite)
{
    QV_ASSERT(sprite, "Argument must be non-nil");
    addChild_z_tag(sprite, sprite->zOrder(), sprite->tag());
}

void LGBatchPool::setTextureAtlasForNode(CCNode& node)
{
    if (auto* sprite = dynamic_cast<LGPolygonSprite*>(&node)) {
        LGTextureAtlas* atlas = atlasForSprite(*sprite);
        sprite->setBatchNode(this);
        sprite->setTextureAtlas(atlas);
        sprite->setDirty(true);
    } else if (auto* worldNode = dynamic_cast<LGNode*>(&node)) {
        worldNode->setBatchNode(this);
    }
    if (CCArray* kids = node.children()) {
        for (platform::Object* object : *kids)
            setTextureAtlasForNode(*static_cast<CCNode*>(object));
    }
}

void LGBatchPool::removeChild_cleanup(const Ref<CCNode>& child, bool cleanup)
{
    if (!child)
        return;
    Ref<CCNode> held = child;
    poolForgetSubtree(*child, this);
    CCNode::removeChild_cleanup(child, cleanup);
}

void LGBatchPool::removeSprite(LGPolygonSprite& sprite)
{
    sprite.removeFromParentAndCleanup(true);
}

void LGBatchPool::removeSpritesWithCleanup(bool cleanup)
{
    if (children()) {
        for (platform::Object* object : *children())
            poolForgetSubtree(*static_cast<CCNode*>(object), this);
    }
    removeAllChildrenWithCleanup(cleanup);
}

// Atlases

LGTextureAtlas* LGBatchPool::atlasForTexture_atlasEntry(CCTexture2D* texture, texture_atlas** entry)
{
    QV_ASSERT(texture,
        "Attempting to add sprite with nil texture. A sprite must have a valid texture before it can be added to "
        "the batch pool");
    auto& slot = m_textureAtlasMap[texture->name()];
    if (!slot) {
        slot = std::make_unique<texture_atlas>();
        slot->textureName = texture->name();
        slot->atlas = makeRef<LGTextureAtlas>();
        slot->atlas->initWithTexture_capacity(Ref<CCTexture2D>(texture), kDefaultCapacity);
    }
    if (entry)
        *entry = slot.get();
    return slot->atlas.get();
}

LGTextureAtlas* LGBatchPool::atlasForSprite_atlasEntry(LGPolygonSprite& sprite, texture_atlas** entry)
{
    return atlasForTexture_atlasEntry(sprite.texture(), entry);
}

void LGBatchPool::setTextureAtlasWithTexture_sprite(CCTexture2D* texture, LGPolygonSprite& sprite)
{
    removeSpriteFromTextureAtlas(sprite);
    sprite.setTextureAtlas(atlasForTexture(texture));
    sprite.setAtlasIndex(kLGAtlasIndexNone);
}

void LGBatchPool::removeSpriteFromTextureAtlas(LGPolygonSprite& sprite)
{
    LGTextureAtlas* atlas = sprite.textureAtlas();
    if (!atlas || !sprite.isDrawable() || sprite.atlasIndex() == kLGAtlasIndexNone
        || sprite.atlasIndex() >= atlas->totalPolygons() || sprite.polygon().vertices.empty())
        return;
    auto& polygon = const_cast<lgPolygonData&>(sprite.polygon());
    lgPolygonSetVertexLocationf(polygon, 0, 0, 0);
    atlas->updatePolygon_atIndex(polygon.view(), sprite.atlasIndex());
}

void LGBatchPool::increaseCapacityOfAtlas(LGTextureAtlas& atlas)
{
    bool resized = atlas.resizeCapacity(atlas.capacity() * 2);
    QV_ASSERT(resized, "XXX: SpriteSheet#increaseAtlasCapacity SHALL handle this assert");
}

// Drawing

void LGBatchPool::collectNode(CCNode* node, uint32_t& count)
{
    if (node == this || !node->isDrawable())
        return;
    if (m_cullingEnabled && LGNodeIsCulled(*node))
        return;
    // Only polygon sprites are drawable.
    auto* sprite = static_cast<LGPolygonSprite*>(node);
    CCTexture2D* texture = sprite->texture();
    if (!texture || texture->name() == 0 || sprite->polygon().vertices.empty())
        return;
    if (count == m_capacity) {
        m_capacity *= 2;
        m_nodeList.resize(m_capacity);
    }
    const LGDrawingInfo& info = sprite->drawingInfo();
    node_entry_t& entry = m_nodeList[count];
    entry.node = sprite;
    entry.textureId = uint8_t(texture->name() & 0xFF);
    entry.drawingLayer = info.layer;
    entry.poolLayer = poolLayerOf(info.layer);
    entry.order = uint16_t(std::min<uint32_t>(count, 0xFFFF));
    entry.notOpaque = info.opaque ? 0 : 1;
    float z = sprite->vertexZ();
    entry.depth = z;
    CCNode* up = sprite->parent();
    if (up && up->isDrawable() && up->vertexZ() == z)
        entry.depth += float(count) / float(m_capacity);
    entry.wholeDepth = poolWholeDepth(z);
    m_sortKeyFunction(&entry, &entry.sortKey);
    ++count;
}

void LGBatchPool::visit()
{
    const bool collected = m_collectedUndrawn;
    m_collectedUndrawn = false;
    if (!visible() || !children() || children()->count() == 0) {
        // Drew nothing: what was collected had polygons only when the pool had children.
        m_drewCollected = !collected || m_shown.empty();
        m_prepared = false;
        return;
    }
    const bool ready = m_prepared && !m_changedSincePrepared;
    if (!ready)
        prepareBatches(nullptr);
    // A frame drawn in parts visits the pool once a part: what was prepared for the frame
    // stays ready until it is finished (collected frames only; otherwise each visit
    // prepares afresh).
    m_prepared = m_prepared && m_collectedFrameOpen;
    if (collected)
        m_drewCollected = ready;
    m_drawingCollected = collected;
    transformAndDraw();
    m_drawingCollected = false;
}

void LGBatchPool::prepareBatchesBeforeVisit()
{
    if (!m_prepared || m_changedSincePrepared)
        prepareBatches(nullptr);
}

void LGBatchPool::prepareBatches(std::vector<LGShownPolygon>* shown)
{
    sortAllChildren();
    uint32_t count = 0;
    updateChildrenWithTransform_block(
        CGAffineTransformIdentity, [this, &count](CCNode* node) { collectNode(node, count); });
    m_rebuildAtlas = count != m_nodeCount;
    m_nodeCount = count;
    std::sort(m_nodeList.begin(), m_nodeList.begin() + count,
        [](const node_entry_t& a, const node_entry_t& b) { return a.sortKey < b.sortKey; });
    m_recording = shown;
    updateBatchesWithCleanup(m_rebuildAtlas);
    m_recording = nullptr;
    m_rebuildAtlas = false;
    // What the sprites noted while they wrote their polygons is in them.
    m_changedSincePrepared = false;
}

namespace {

uint64_t poolMix(uint64_t hash, uint64_t value)
{
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    return hash * 0x100000001B3ull;
}

// What a polygon draws: its vertices (place, depth, colour, texture coordinates), its
// triangles, its texture and the state its batch draws with.
LGShownPolygon poolShownPolygon(const LGPolygonSprite& sprite, uint32_t textureName, const LGDrawingInfo& info)
{
    LGShownPolygon shown;
    shown.sprite = &sprite;
    const lgPolygonData& polygon = sprite.polygon();
    uint64_t hash = poolMix(textureName, polygon.vertices.size());
    const auto* words = reinterpret_cast<const uint32_t*>(polygon.vertices.data());
    const size_t wordCount = polygon.vertices.size() * sizeof(ccV3F_C4B_T2F) / sizeof(uint32_t);
    for (size_t i = 0; i + 1 < wordCount; i += 2)
        hash = poolMix(hash, uint64_t(words[i]) | uint64_t(words[i + 1]) << 32);
    if (wordCount % 2)
        hash = poolMix(hash, words[wordCount - 1]);
    for (uint16_t index : polygon.indices)
        hash = poolMix(hash, index);
    hash = poolMix(hash, uint64_t(info.blendSrc) << 32 | info.blendDst);
    hash = poolMix(hash,
        uint64_t(info.alphaTest) | uint64_t(info.depthTest) << 1 | uint64_t(info.blend) << 2
            | uint64_t(info.opaque) << 3 | uint64_t(info.layer) << 8);
    hash = poolMix(hash, std::hash<std::string> {}(info.shaderKey));
    shown.hash = hash;
    bool first = true;
    for (const ccV3F_C4B_T2F& vertex : polygon.vertices) {
        const float x = vertex.vertices.x, y = vertex.vertices.y;
        if (first) {
            shown.x0 = shown.x1 = x;
            shown.y0 = shown.y1 = y;
            first = false;
            continue;
        }
        shown.x0 = std::min(shown.x0, x), shown.x1 = std::max(shown.x1, x);
        shown.y0 = std::min(shown.y0, y), shown.y1 = std::max(shown.y1, y);
    }
    return shown;
}

} // namespace

bool LGBatchPool::collectFrameDamage(CCFrameDamage& damage)
{
    const uint64_t sceneChanges = CCNode::drawingChangeCount();
    if (m_shownRound != 0 && m_shownRound + 1 == damage.round && !m_changedSinceCollected && !m_changedSincePrepared
        && sceneChanges == m_collectedSceneChanges) {
        // Nothing under the pool nor above it changed since the frame shown last: it draws
        // what it drew, from the batches last prepared (the same polygons), and nothing of it
        // needs drawing again.
        m_prepared = true;
        m_collectedFrameOpen = true;
        m_collectedUndrawn = true;
        m_drewCollected = true;
        m_collectedKnown = m_shownPlacement.valid || m_shown.empty();
        m_shownRound = damage.round;
        return m_collectedKnown;
    }
    m_changedSinceCollected = false;
    m_collectedSceneChanges = sceneChanges;
    std::vector<LGShownPolygon> now;
    now.reserve(m_shown.size() + 16);
    if (children() && children()->count() > 0)
        prepareBatches(&now);
    m_prepared = true;
    m_collectedFrameOpen = true;
    m_collectedUndrawn = true;
    m_drewCollected = true;
    // A pool that drew nothing and draws nothing (an empty HUD pool) changed nothing, drawn
    // or not: it need not know where it lies.
    const bool nothingEither = m_shown.empty() && now.empty();
    const bool known
        = m_shownRound != 0 && m_shownRound + 1 == damage.round && (m_shownPlacement.valid || nothingEither);
    m_collectedKnown = known;
    m_shownRound = damage.round;
    std::vector<LGShownPolygon> before = std::move(m_shown);
    m_shown = std::move(now);
    if (!known)
        return false;
    const std::vector<LGShownPolygon>& after = m_shown;
    auto addBox = [&](const LGShownPolygon& polygon) {
        m_shownPlacement.addBox(damage, polygon.x0, polygon.y0, polygon.x1, polygon.y1);
    };
    // Each polygon drawn now, matched with the one its sprite drew before.
    std::unordered_map<const void*, uint32_t> beforeIndex;
    beforeIndex.reserve(before.size());
    for (uint32_t i = 0; i < before.size(); ++i)
        beforeIndex.emplace(before[i].sprite, i);
    std::vector<uint8_t> matchedBefore(before.size(), 0);
    std::vector<int64_t> matchOf(after.size(), -1);
    for (uint32_t i = 0; i < after.size(); ++i) {
        auto found = beforeIndex.find(after[i].sprite);
        if (found == beforeIndex.end() || matchedBefore[found->second]) {
            addBox(after[i]); // come
            continue;
        }
        const LGShownPolygon& old = before[found->second];
        matchedBefore[found->second] = 1;
        matchOf[i] = found->second;
        if (old.hash != after[i].hash || old.x0 != after[i].x0 || old.y0 != after[i].y0 || old.x1 != after[i].x1
            || old.y1 != after[i].y1) {
            addBox(old);
            addBox(after[i]);
        }
    }
    for (uint32_t i = 0; i < before.size(); ++i) {
        if (!matchedBefore[i])
            addBox(before[i]); // gone
    }
    // The order: the longest run of matched polygons still in their old order keeps its
    // pictures; every other matched one is drawn in another place among them.
    std::vector<uint32_t> tails; // positions in `after` ending the best runs of each length
    std::vector<int64_t> previous(after.size(), -1);
    for (uint32_t i = 0; i < after.size(); ++i) {
        if (matchOf[i] < 0)
            continue;
        auto at = std::lower_bound(tails.begin(), tails.end(), matchOf[i],
            [&](uint32_t position, int64_t value) { return matchOf[position] < value; });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<uint8_t> inOrder(after.size(), 0);
    for (int64_t i = tails.empty() ? -1 : int64_t(tails.back()); i >= 0; i = previous[size_t(i)])
        inOrder[size_t(i)] = 1;
    for (uint32_t i = 0; i < after.size(); ++i) {
        if (matchOf[i] >= 0 && !inOrder[i]) {
            addBox(before[size_t(matchOf[i])]);
            addBox(after[i]);
        }
    }
    return true;
}

bool LGBatchPool::finishCollectedFrame(bool drawn)
{
    // Collected but never visited: the frame did not draw what was compared (a frame not
    // drawn at all changed nothing, so the picture kept is the one compared).
    const bool drew = drawn ? m_drewCollected && !m_collectedUndrawn : !m_changedSincePrepared;
    m_collectedUndrawn = false;
    m_prepared = false;
    m_collectedFrameOpen = false;
    if (!drew)
        m_shownRound = 0;
    return drew;
}

void LGBatchPool::updateBatchesWithCleanup(bool cleanup)
{
    static uint64_t s_stamps = 0;
    m_batchesStamp = ++s_stamps;
    for (auto& [name, entry] : m_textureAtlasMap) {
        if (cleanup)
            entry->atlas->removeAllPolygons();
        entry->handedOut = 0;
    }
    uint32_t batchCount = 0;
    node_batch* current = nullptr;
    texture_atlas* entry = nullptr;
    uint8_t previousLayer = 0;
    for (uint32_t i = 0; i < m_nodeCount; ++i) {
        LGPolygonSprite* sprite = m_nodeList[i].node;
        if (!sprite->isDrawable())
            continue;
        const LGDrawingInfo& info = sprite->drawingInfo();
        // Sorted runs share textures: look the atlas up only when the texture changes.
        if (!entry || sprite->texture()->name() != entry->textureName)
            atlasForSprite_atlasEntry(*sprite, &entry);
        LGTextureAtlas* atlas = entry->atlas.get();
        uint32_t slot = entry->handedOut;
        if (!current || info.layer != previousLayer || current->atlas != entry) {
            // More batches than the array holds: it grows instead of writing past its end.
            if (batchCount == m_batches.size())
                m_batches.resize(m_batches.size() * 2);
            current = &m_batches[batchCount++];
            current->atlas = entry;
            current->drawingInfo = info;
            current->firstSlot = slot;
        }
        current->lastSlot = slot;
        previousLayer = info.layer;
        if (!atlas->hasSpaceForIndex(slot))
            increaseCapacityOfAtlas(*atlas);
        if (sprite->textureAtlas() != atlas)
            sprite->setTextureAtlas(atlas);
        bool force = cleanup || slot != sprite->atlasIndex();
        if (force)
            sprite->setAtlasIndex(slot);
        sprite->updateTextureAtlasAtIndex_vertexZ_force(slot, m_nodeList[i].depth, force);
        if (m_recording && !sprite->shouldBeHidden())
            m_recording->push_back(poolShownPolygon(*sprite, entry->textureName,
                LGDrawingInfoIsNull(current->drawingInfo) ? LGDrawingInfoTable(kLGDrawingTagDefault)
                                                          : current->drawingInfo));
        ++entry->handedOut;
    }
    m_batchCount = batchCount;
}

void LGBatchPool::transformAndDraw()
{
    GL.beginTracking();
    GL._glPushMatrix();
    transform();
    if (m_drawingCollected) {
        // Where the comparison placed this frame's changes must be where they are drawn.
        const CCFramebufferPlacement placement = CCFramebufferPlacement::current();
        if (m_collectedKnown && placement != m_shownPlacement)
            m_drewCollected = false;
        m_shownPlacement = placement;
    }
    drawBatches();
    GL._glPopMatrix();
    GL.endTracking();
}

namespace {

// The part of the framebuffer a pool's drawing can reach now: the scissor box, in the pool's
// space placed on it (a frame drawn in parts draws each cut to its part).
struct PoolScissor {
    bool on = false;
    CCFramebufferPlacement placement;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    static PoolScissor current()
    {
        PoolScissor scissor;
        if (!glIsEnabled(GL_SCISSOR_TEST))
            return scissor;
        scissor.placement = CCFramebufferPlacement::current();
        if (!scissor.placement.valid)
            return scissor;
        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        // A pixel more around it: a polygon's pixels lie within the box of its corners.
        scissor.x0 = float(box[0]) - 1, scissor.y0 = float(box[1]) - 1;
        scissor.x1 = float(box[0] + box[2]) + 1, scissor.y1 = float(box[1] + box[3]) + 1;
        scissor.on = true;
        return scissor;
    }
    // Whether any of the polygon's pixels can fall inside the box.
    bool reaches(const LGTextureAtlas& atlas, uint32_t slot) const
    {
        const ccV3F_C4B_T2F* vertices = atlas.vertices() + atlas.firstVertexOfPolygon(slot);
        const uint32_t count = atlas.vertexCountOfPolygon(slot);
        if (count == 0)
            return false;
        float bx0 = INFINITY, by0 = INFINITY, bx1 = -INFINITY, by1 = -INFINITY;
        for (uint32_t i = 0; i < count; ++i) {
            const float x = vertices[i].vertices.x, y = vertices[i].vertices.y;
            const float fx = placement.a * x + placement.c * y + placement.tx;
            const float fy = placement.b * x + placement.d * y + placement.ty;
            bx0 = std::min(bx0, fx), bx1 = std::max(bx1, fx);
            by0 = std::min(by0, fy), by1 = std::max(by1, fy);
        }
        // Not finite (a vertex far off or broken): drawn, as it would be.
        if (!std::isfinite(bx0) || !std::isfinite(bx1) || !std::isfinite(by0) || !std::isfinite(by1))
            return true;
        return bx1 >= x0 && bx0 <= x1 && by1 >= y0 && by0 <= y1;
    }
};

} // namespace

void LGBatchPool::drawBatches()
{
    GL._glAlphaFunc(m_alphaFunc.func, m_alphaFunc.value);
    GL._glBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    const PoolScissor scissor = PoolScissor::current();
    for (uint32_t i = 0; i < m_batchCount; ++i) {
        if (m_batchWillDrawBlock)
            m_batchWillDrawBlock(m_batches[i].drawingInfo);
        node_batch batch = m_batches[i];
        LGTextureAtlas& atlas = *batch.atlas->atlas;
        if (scissor.on && batch.lastSlot < atlas.totalPolygons()) {
            // Cut to the run of its polygons that reach the scissor box (what lies outside
            // it draws nothing): none, the batch's state is set all the same.
            while (batch.firstSlot <= batch.lastSlot && !scissor.reaches(atlas, batch.firstSlot))
                ++batch.firstSlot;
            while (batch.lastSlot > batch.firstSlot && !scissor.reaches(atlas, batch.lastSlot))
                --batch.lastSlot;
        }
        drawBatch(batch);
    }
}

void LGBatchPool::drawBatch(const node_batch& batch)
{
    LGTextureAtlas& atlas = *batch.atlas->atlas;
    if (atlas.totalPolygons() == 0)
        return;
    const LGDrawingInfo& info
        = LGDrawingInfoIsNull(batch.drawingInfo) ? LGDrawingInfoTable(kLGDrawingTagDefault) : batch.drawingInfo;
    GL.setCapability(GL_BLEND, info.blend);
    GL.setCapability(GL_DEPTH_TEST, info.depthTest && m_sortMode == 0);
    GL._glBlendFunc(info.blendSrc ? info.blendSrc : m_blendFunc.src, info.blendDst ? info.blendDst : m_blendFunc.dst);
    GL.setCapability(GL_ALPHA_TEST, info.alphaTest && m_sortMode == 0);
    if (batch.firstSlot <= batch.lastSlot)
        atlas.drawNumberOfPolygons_fromIndex(batch.lastSlot - batch.firstSlot + 1, batch.firstSlot);
}
