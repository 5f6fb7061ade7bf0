#pragma once

// The node that draws every world sprite below it, at any depth. Each frame it
// walks its subtree, collects the drawable, visible sprites, gives each a
// 64-bit sort key, sorts them, places each sprite's polygon in the atlas of its
// texture (one atlas per texture, made on demand) and cuts the sorted run into
// batches (consecutive sprites of one atlas and one drawing layer), each drawn
// with one call and its GL state set through the state cache.
//
// Sort modes: 0 groups by drawing layer, texture and depth and relies on the
// depth test; 1 by drawing layer and depth; 2 is painter's order by pool layer
// and depth with the depth and alpha tests off. Opaque sprites come first in
// every mode, and equal depths keep the collection order.

#include "view/engine/nodes/CCFrameDamage.h"
#include "view/engine/nodes/CCNode.h"
#include "view/world/render/LGDrawingInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class LGPolygonSprite;
class LGTextureAtlas;
class CCTexture2D;

// One collected sprite of a frame.
struct node_entry_t {
    uint64_t sortKey = 0;
    LGPolygonSprite* node = nullptr; // not held: the pool's subtree holds it
    uint8_t textureId = 0; // low 8 bits of the texture's GL name
    uint8_t drawingLayer = 0;
    uint8_t poolLayer = 0; // 0: layers 0-10, 1: 11-240, 2: 241-255
    uint16_t order = 0; // collection order (low 16 bits)
    uint8_t notOpaque = 0;
    float depth = 0; // z written into the vertices this frame
    int32_t wholeDepth = 0; // vertex z truncated, clamped to the key's range
};

// A polygon as a frame drew it: a summary of what it drew (vertices, texture, state) and
// its box in the pool's space. The sprite is only compared, never reached.
struct LGShownPolygon {
    const void* sprite = nullptr;
    uint64_t hash = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

using LGSortKeyFunction = void (*)(const node_entry_t* entry, uint64_t* sortKey);
void LGSortKeyFunctionLayerTextureDepth(const node_entry_t* entry, uint64_t* sortKey);
void LGSortKeyFunctionLayerDepth(const node_entry_t* entry, uint64_t* sortKey);
void LGSortKeyFunctionDepth(const node_entry_t* entry, uint64_t* sortKey);

// Whole depths the key's 16-bit depth field orders correctly; deeper ones are clamped.
inline constexpr int32_t kLGSortKeyMinWholeDepth = -4096;
inline constexpr int32_t kLGSortKeyMaxWholeDepth = 61439;

struct LGAlphaFunc {
    uint32_t func = 0;
    float value = 0;
};

class LGBatchPool : public CCNode {
public:
    struct texture_atlas {
        uint32_t textureName = 0;
        Ref<LGTextureAtlas> atlas;
        uint32_t handedOut = 0; // slots given this frame: the next free index
    };
    struct node_batch {
        texture_atlas* atlas = nullptr;
        LGDrawingInfo drawingInfo;
        uint32_t firstSlot = 0;
        uint32_t lastSlot = 0; // inclusive
    };
    using BatchWillDrawBlock = std::function<void(const LGDrawingInfo&)>;

    static constexpr uint32_t kDefaultCapacity = 200;
    // Batches the fixed array holds; a frame that needs more gets them (the array grows).
    static constexpr uint32_t kBatchArrayCount = 255;

    LGBatchPool();
    ~LGBatchPool() override;
    static Ref<LGBatchPool> pool() { return makeRef<LGBatchPool>(); }
    void init() { initWithCapacity_sortMode(kDefaultCapacity, 0); }
    void initWithCapacity(uint32_t capacity) { initWithCapacity_sortMode(capacity, 0); }
    void initWithCapacity_sortMode(uint32_t capacity, int32_t mode);

    // Sorting
    int32_t sortMode() const { return m_sortMode; }
    // 0, 1 and 2 pick their key functions; any other value is kept with the current function.
    void setSortMode(int32_t mode);
    LGSortKeyFunction sortKeyForNodeEntryFunction() const { return m_sortKeyFunction; }
    void setSortKeyForNodeEntryFunction(LGSortKeyFunction function) { m_sortKeyFunction = function; }

    // Children
    void addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag) override;
    void addSprite_z_tag(const Ref<LGPolygonSprite>& sprite, int32_t z, int32_t tag);
    void addSprite(const Ref<LGPolygonSprite>& sprite);
    void removeChild_cleanup(const Ref<CCNode>& child, bool cleanup) override;
    void removeSprite(LGPolygonSprite& sprite);
    void removeSpritesWithCleanup(bool cleanup);
    // Gives world sprites the atlas of their texture and world nodes the pool, through the subtree.
    void setTextureAtlasForNode(CCNode& node);

    // Atlases (one per texture GL name)
    LGTextureAtlas* atlasForTexture_atlasEntry(CCTexture2D* texture, texture_atlas** entry);
    LGTextureAtlas* atlasForTexture(CCTexture2D* texture) { return atlasForTexture_atlasEntry(texture, nullptr); }
    LGTextureAtlas* atlasForSprite_atlasEntry(LGPolygonSprite& sprite, texture_atlas** entry);
    LGTextureAtlas* atlasForSprite(LGPolygonSprite& sprite) { return atlasForSprite_atlasEntry(sprite, nullptr); }
    // The pool has no single atlas.
    LGTextureAtlas* textureAtlas() const { return nullptr; }
    void setTextureAtlasWithTexture_sprite(CCTexture2D* texture, LGPolygonSprite& sprite);
    void removeSpriteFromTextureAtlas(LGPolygonSprite& sprite);
    void removeSpriteFromAtlas(LGPolygonSprite& sprite) { removeSpriteFromTextureAtlas(sprite); }
    void increaseCapacityOfAtlas(LGTextureAtlas& atlas);

    // Drawing
    void visit() override;
    // Redrawing only what changed: prepares the frame's batches now (the visit that follows
    // only draws them, unless something under the pool changed since) and adds the
    // framebuffer boxes of the polygons it draws differently from the frame shown last:
    // moved, changed, come, gone or drawn in another order among the others. False when
    // it cannot place them (not drawn in the frame before, or not under a 2D projection).
    bool comparesDescendantsDrawing() const override { return true; }
    void descendantDrawingChanged() override { m_changedSincePrepared = m_changedSinceCollected = true; }
    bool collectFrameDamage(CCFrameDamage& damage) override;
    bool finishCollectedFrame(bool drawn) override;
    // The batches the next visit draws, prepared now when they are not yet ready, for
    // what is drawn before the pool to see what its polygons will cover. The visit
    // prepares them again unless a frame's comparison prepared them.
    void prepareBatchesBeforeVisit();
    void updateBatchesWithCleanup(bool cleanup);
    // Changes each time the batches are written anew, unlike any other pool's: the same
    // stamp, the same batches and polygons in the atlases.
    uint64_t batchesStamp() const { return m_batchesStamp; }
    void transformAndDraw() override;
    void drawBatches();
    void drawBatch(const node_batch& batch);

    // Transforms: the cached ones of the transform walk
    CGAffineTransform nodeToParentTransform() override { return localTransform(); }

    // Settings
    ccBlendFunc blendFunc() const { return m_blendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc)
    {
        noteDrawingChanged();
        m_blendFunc = blendFunc;
    }
    LGAlphaFunc alphaFunc() const { return m_alphaFunc; }
    void setAlphaFunc(LGAlphaFunc alphaFunc)
    {
        noteDrawingChanged();
        m_alphaFunc = alphaFunc;
    }
    bool cullingEnabled() const { return m_cullingEnabled; }
    void setCullingEnabled(bool enabled)
    {
        if (enabled != m_cullingEnabled)
            noteDrawingChanged();
        m_cullingEnabled = enabled;
    }
    const BatchWillDrawBlock& batchWillDrawBlock() const { return m_batchWillDrawBlock; }
    void setBatchWillDrawBlock(BatchWillDrawBlock block) { m_batchWillDrawBlock = std::move(block); }

    // Last frame's figures
    uint32_t nodeCount() const { return m_nodeCount; }
    uint32_t capacity() const { return m_capacity; }
    uint32_t batchCount() const { return m_batchCount; }
    const node_entry_t* nodeList() const { return m_nodeList.data(); }
    const node_batch* batches() const { return m_batches.data(); }
    size_t atlasCount() const { return m_textureAtlasMap.size(); }

private:
    void collectNode(CCNode* node, uint32_t& count);
    // Collects, sorts and writes the frame's polygons into the atlases (`shown`: recording
    // each drawn polygon for the comparison).
    void prepareBatches(std::vector<LGShownPolygon>* shown);

    // What the frame shown last drew, in drawing order, and where the pool's space lay on
    // the framebuffer then.
    std::vector<LGShownPolygon> m_shown;
    CCFramebufferPlacement m_shownPlacement;
    uint64_t m_shownRound = 0;
    bool m_prepared = false; // the batches are ready for the next visit
    bool m_collectedFrameOpen = false; // collected, not yet finished
    bool m_changedSincePrepared = false;
    bool m_collectedUndrawn = false; // collected, not yet drawn
    bool m_drewCollected = true;
    bool m_drawingCollected = false; // the visit draws what was collected
    bool m_collectedKnown = false; // the last collection placed its changes
    // Since the last collection that compared the polygons: a change under the pool, and
    // the scene's change count then (a change above the pool, its own settings, a camera).
    bool m_changedSinceCollected = true;
    uint64_t m_collectedSceneChanges = 0;
    std::vector<LGShownPolygon>* m_recording = nullptr;

    std::unordered_map<uint32_t, std::unique_ptr<texture_atlas>> m_textureAtlasMap;
    std::vector<node_entry_t> m_nodeList;
    uint32_t m_nodeCount = 0;
    uint32_t m_capacity = 0;
    std::vector<node_batch> m_batches;
    uint32_t m_batchCount = 0;
    ccBlendFunc m_blendFunc;
    LGAlphaFunc m_alphaFunc;
    bool m_rebuildAtlas = false;
    bool m_cullingEnabled = false;
    int32_t m_sortMode = 0;
    LGSortKeyFunction m_sortKeyFunction = LGSortKeyFunctionLayerTextureDepth;
    BatchWillDrawBlock m_batchWillDrawBlock;
    uint64_t m_batchesStamp = 0;
};
