#pragma once

// A backdrop layer: a sprite as large as the window or larger, scaled up, that looks
// exactly as a plain sprite of the same frame but leaves out the fragments that cannot
// change the picture. Its quad is cut along a grid of window blocks; a block whose
// texels (with the neighbours linear filtering reaches) are all clear is not drawn, a
// block whose texels are all opaque is drawn without blending (and without reading the
// texture at all where they are all of one colour), and a block that a nearer backdrop
// layer covers with opaque texels is not drawn at all. The parallax
// node tells each of its backdrop layers, nearest first, which blocks are covered
// before it draws them (`coverLayers`).
//
// The texels are read back from the texture once (through a framebuffer the texture
// is attached to); a texture that cannot be read, a sprite turned, skewed or lifted
// off the ground plane (vertex z) on screen,
// a colour or opacity that lets the layers behind show, another blend function or
// blending off: the sprite draws its quad whole, as a plain sprite does.

#include "view/engine/sprites/CCSprite.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// Which window blocks are covered by opaque texels of the layers drawn later. A block
// the world's opaque ground alone covers (`coverColour`) still has the depth the layers
// behind it would write: they draw it for its depth only.
class LGBackdropCover {
public:
    static constexpr float kBlockSide = 32; // window pixels

    LGBackdropCover() = default;
    // Blocks over the window (0, 0, width, height), in pixels.
    LGBackdropCover(float width, float height);
    float width() const { return m_width; }
    float height() const { return m_height; }
    int32_t columns() const { return m_columns; }
    int32_t rows() const { return m_rows; }
    bool covered(int32_t column, int32_t row) const { return m_covered[size_t(row * m_columns + column)] == kWhole; }
    void cover(int32_t column, int32_t row) { m_covered[size_t(row * m_columns + column)] = kWhole; }
    // Only the colour: the block is drawn over opaquely later, by polygons that write no depth.
    bool colourCovered(int32_t column, int32_t row) const
    {
        return m_covered[size_t(row * m_columns + column)] == kColour;
    }
    void coverColour(int32_t column, int32_t row)
    {
        uint8_t& block = m_covered[size_t(row * m_columns + column)];
        block = std::max(block, kColour);
    }
    // Every block covered, if only its colour (none for an empty window).
    bool coversAll() const;
    // Blocks by index (row * columns + column).
    bool colourCoveredAt(uint32_t index) const { return m_covered[index] == kColour; }
    void coverColourAt(uint32_t index) { m_covered[index] = std::max(m_covered[index], kColour); }

private:
    static constexpr uint8_t kColour = 1, kWhole = 2;
    float m_width = 0, m_height = 0;
    int32_t m_columns = 0, m_rows = 0;
    std::vector<uint8_t> m_covered;
};

// One bit for each texel of a rectangle: rows of 64-bit words.
class LGTexelBits {
public:
    LGTexelBits() = default;
    LGTexelBits(int32_t width, int32_t height);
    void set(int32_t i, int32_t j) { m_words[size_t(j) * m_stride + size_t(i >> 6)] |= uint64_t(1) << (i & 63); }
    // Whether any texel of [x0, x1] x [y0, y1] (inclusive, inside the rectangle) has its bit.
    bool any(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
    // How many texels of row j up to column i (inclusive) have their bit.
    uint32_t countTo(int32_t i, int32_t j) const;

private:
    size_t m_stride = 0; // words a row
    std::vector<uint64_t> m_words;
};

// What a rectangle of texels holds, from the texels read back: whether every texel is
// clear (all four channels 0) or opaque (alpha 255).
class LGTexelCoverage {
public:
    // Flat: opaque texels all of one colour (what linear filtering gives there is that colour).
    enum Kind : uint8_t { Clear, Opaque, Flat, Mixed };
    // `rgba` holds `width` x `height` texels whose first lies at (x, y) in the texture.
    LGTexelCoverage(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* rgba);
    // The texels [x0, x1] x [y0, y1] (inclusive, texture coordinates); Mixed where any lies
    // outside the texels read. A flat rectangle's colour goes to `colour`.
    Kind kindOfTexels(int32_t x0, int32_t y0, int32_t x1, int32_t y1, ccColor4B* colour = nullptr) const;

private:
    int32_t m_x, m_y, m_width, m_height;
    // Texels not opaque, texels not clear, texels unlike their right and their lower
    // neighbour, and the first texel of each run of like opaque texels along a row.
    LGTexelBits m_notOpaque, m_shown, m_unlikeRight, m_unlikeBelow, m_opaqueRunStart;
    // The colour of each run of like opaque texels, row after row (the texel's four bytes);
    // the first run of row j is m_runColours[m_rowRuns[j]].
    std::vector<uint32_t> m_runColours;
    std::vector<uint32_t> m_rowRuns;
};

// Which texels of a rectangle read back from a texture are opaque (alpha 255).
class LGOpaqueTexels {
public:
    // `rgba` holds `width` x `height` texels whose first lies at (x, y) in the texture.
    LGOpaqueTexels(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* rgba);
    // Whether the texels [x0, x1] x [y0, y1] (inclusive, texture coordinates) are all opaque:
    // false where any lies outside the texels read, or for an empty rectangle.
    bool allOpaque(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;

private:
    int32_t m_x, m_y, m_width, m_height;
    LGTexelBits m_notOpaque;
};

class LGBatchPool;

// Adds to `cover` the window blocks that the batch pools under `world` fill with opaque
// pixels: polygons drawn without blending, or blending texels that are all opaque in an
// opaque colour, with neither the depth nor the alpha test, nor a shader. The pools
// prepare their batches for it. `world` is drawn after the layers still to be planned,
// and its nodes are placed as they will be drawn.
class LGGroundCover {
public:
    void coverWithWorld(CCNode& world, LGBackdropCover& cover);

private:
    // Adds the blocks the pool covers: the ones worked out for it last while its batches,
    // its place and the window stay the same (the ground at rest), else worked out again.
    void addPoolCover(LGBatchPool& pool, float z, LGBackdropCover& cover);
    // A polygon of a pool as last worked out, and the blocks it covers by itself: the same
    // vertices, triangles, texture and state cover the same blocks while the pool stays in
    // its place.
    struct PolygonCover {
        std::vector<ccV3F_C4B_T2F> vertices;
        std::vector<uint16_t> indices; // from its first vertex
        uint64_t state = 0; // texture, its size, blending
        std::vector<uint32_t> blocks;
        bool same(const ccV3F_C4B_T2F* otherVertices, uint32_t vertexCount, const uint16_t* otherIndices,
            uint32_t indexCount, uint32_t first, uint64_t otherState) const;
    };
    using PolygonCovers = std::unordered_map<uint64_t, PolygonCover>;
    // `polygons`: what the polygons covered last (by their summary), replaced with this drawing's.
    void coverWithPool(LGBatchPool& pool, float z, LGBackdropCover& cover, PolygonCovers* polygons);
    struct PoolCover {
        uint64_t batches = 0; // the pool's batches stamp
        CGAffineTransform transform;
        float z = 0, scale = 0;
        int32_t projection = 0, sortMode = 0;
        uint32_t blendSrc = 0, blendDst = 0;
        float width = 0, height = 0;
        std::vector<uint32_t> blocks; // row * columns + column
        uint64_t walk = 0; // the last walk that reached the pool
        PolygonCovers polygons;
    };
    std::unordered_map<const LGBatchPool*, PoolCover> m_poolCovers;
    uint64_t m_walk = 0;
    struct Texels {
        uint32_t texture = 0;
        int32_t x = 0, y = 0, width = 0, height = 0;
        std::unique_ptr<LGOpaqueTexels> opaque; // none: cannot be read
    };
    const LGOpaqueTexels* texels(uint32_t texture, int32_t x, int32_t y, int32_t width, int32_t height);
    std::vector<Texels> m_texels;
};

class LGBackdropSprite : public CCSprite {
public:
    static Ref<LGBackdropSprite> spriteWithSpriteFrame(const Ref<CCSpriteFrame>& frame);

    // Plans the next drawing of each layer, nearest first: each leaves out the blocks the
    // layers before it in the list cover, then adds the blocks it covers itself. The
    // window is `width` x `height` pixels. True when the layers together cover every block
    // of the window with opaque texels: drawn as planned, they leave nothing behind them
    // showing anywhere in the window.
    static bool coverLayers(const std::vector<LGBackdropSprite*>& nearestFirst, float width, float height);
    // Plans this layer's next drawing against what the nearer layers (and the world in
    // front of it) cover, then adds the blocks it covers itself.
    void planAgainst(LGBackdropCover& cover);
    // Draws next as last planned against the others (nothing the plan depends on changed
    // since); false when it planned on its own since (drawn outside that planning).
    bool keepPlan()
    {
        m_planned = m_plannedAgainst;
        return m_plannedAgainst;
    }

    void draw() override;

    // What the last plan drew (tests and benchmarks): blocks drawn blended, drawn opaque,
    // drawn opaque in one colour without the texture, and left out (clear or covered),
    // and drawn for their depth only under the world's opaque ground; `cut` false when the
    // sprite drew its quad whole.
    struct Plan {
        bool cut = false;
        uint32_t blended = 0, opaque = 0, flat = 0, clear = 0, covered = 0, depthOnly = 0;
    };
    const Plan& lastPlan() const { return m_plan; }

private:
    // Cuts the quad against `cover` into the two vertex lists and adds the blocks this layer
    // covers; false (lists empty) when the sprite must draw whole.
    bool plan(LGBackdropCover& cover);
    const LGTexelCoverage* coverage();

    std::unique_ptr<LGTexelCoverage> m_coverage;
    uint32_t m_coverageTexture = 0;
    CGRect m_coverageRect;
    bool m_coverageFailed = false;
    bool m_planned = false;
    bool m_plannedAgainst = false; // the last plan was planAgainst's
    Plan m_plan;
    std::vector<ccV3F_C4B_T2F> m_opaqueVertices, m_blendedVertices, m_flatVertices, m_depthVertices;
};
