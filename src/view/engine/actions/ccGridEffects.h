#pragma once

// Helpers shared by the grid effects: the effects' loop orders over vertices and
// tiles, whole-number random offsets, corner moves and the shuffled tile orders.

#include "view/engine/effects/CCGrid3D.h"
#include "view/engine/effects/CCTiledGrid3D.h"
#include "view/engine/support/CCGeometry.h"
#include "view/engine/support/ccMacros.h"

#include "platform/foundation/Random.h"
#include <cstdlib>
#include <utility>
#include <vector>

inline constexpr float kGridEffectPi = 3.1415927f;

// Calls `change` with every vertex of the mesh, read undeformed and written back.
template <typename Change> void ccForEachMeshVertex(CCGrid3D& grid, Change change)
{
    ccGridSize size = grid.gridSize();
    for (int32_t i = 0; i <= size.x; ++i) {
        for (int32_t j = 0; j <= size.y; ++j) {
            ccVertex3F v = grid.originalVertex(ccg(i, j));
            change(i, j, v);
            grid.setVertex_vertex(ccg(i, j), v);
        }
    }
}

// Effects take positions in points; meshes are in pixels.
inline CGPoint ccGridEffectPixels(CGPoint points)
{
    return ccpMult(points, CC_CONTENT_SCALE_FACTOR());
}

// Calls `body` with every tile position, column by column.
template <typename Body> void ccForEachTilePosition(ccGridSize size, Body body)
{
    for (int32_t i = 0; i < size.x; ++i)
        for (int32_t j = 0; j < size.y; ++j)
            body(ccg(i, j));
}

// A whole-number offset in -range..range - 1 (range at least 1).
inline float ccTileShakeOffset(int32_t range)
{
    return float(platform::Random::nextInt31() % (range * 2) - range);
}

inline void ccShakeTileCorners(ccQuad3& q, int32_t range, bool shakeZ)
{
    ccVertex3F* corners[4] = { &q.bl, &q.br, &q.tl, &q.tr };
    for (ccVertex3F* c : corners)
        c->x += ccTileShakeOffset(range);
    for (ccVertex3F* c : corners)
        c->y += ccTileShakeOffset(range);
    if (shakeZ)
        for (ccVertex3F* c : corners)
            c->z += ccTileShakeOffset(range);
}

inline void ccMoveTileCorners(ccQuad3& q, float dx, float dy)
{
    for (ccVertex3F* c : { &q.bl, &q.br, &q.tl, &q.tr }) {
        c->x += dx;
        c->y += dy;
    }
}

// Shuffles in place, one random number per element, from the last element down.
inline void ccShuffleTileNumbers(std::vector<int32_t>& array, uint32_t count)
{
    for (int64_t k = int64_t(count) - 1; k >= 0; --k) {
        int64_t r = platform::Random::nextInt31() % (k + 1);
        std::swap(array[size_t(k)], array[size_t(r)]);
    }
}

// Seeds the generator unless told to go on (-1), then shuffles 0..count - 1.
inline std::vector<int32_t> ccShuffledTileOrder(int32_t seed, uint32_t count)
{
    if (seed != -1)
        platform::Random::seed(uint32_t(seed));
    std::vector<int32_t> order(count);
    for (uint32_t k = 0; k < count; ++k)
        order[k] = int32_t(k);
    ccShuffleTileNumbers(order, count);
    return order;
}
