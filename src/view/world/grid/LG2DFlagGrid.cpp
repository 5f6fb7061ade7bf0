/*
 * Stores and queries flag words in one heap array owned by the grid record. Range calls first clip
 * their rectangle to a span of cells, then walk it row by row; an empty span ends the call early.
 * Cell and range tests share one word check, so they agree on what passes. Assertions state the
 * preconditions, and the bounds checks after them still hold if a handler returns.
 */
#include "view/world/grid/LG2DFlagGrid.h"

#include "platform/foundation/Assert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Half-open cell ranges [x0, x1) x [y0, y1), all inside the grid.
struct CellSpan {
    int32_t x0, x1, y0, y1;
};

uint32_t* allocateWords(int32_t width, int32_t height)
{
    // The sizes are widened before multiplying, so the product is not formed in 32-bit signed
    // arithmetic. calloc zeroes the words, which is what makes new cells clear.
    return static_cast<uint32_t*>(std::calloc(size_t(width) * size_t(height), sizeof(uint32_t)));
}

bool cellInside(const LGC2DFlagGridTag* grid, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < grid->width && y < grid->height;
}

void assertCell(const LGC2DFlagGridTag* grid, int32_t x, int32_t y)
{
    QV_ASSERT(x >= 0, "x>=0");
    QV_ASSERT(y >= 0, "y>=0");
    QV_ASSERT(x < grid->width, "x<grid->width");
    QV_ASSERT(y < grid->height, "y<grid->height");
}

// The rectangle clipped to the grid. The clip is computed in 64 bits and applies
// to both sides, so neither a huge width nor an assertion handler that lets a bad
// origin through can reach a word outside the array.
bool clipRange(const LGC2DFlagGridTag* grid, int32_t x, int32_t y, int32_t width, int32_t height, CellSpan& span)
{
    QV_ASSERT(x >= 0, "x>=0");
    QV_ASSERT(y >= 0, "y>=0");
    QV_ASSERT(width > 0, "width>0");
    QV_ASSERT(height > 0, "height>0");
    QV_ASSERT(x < grid->width, "x<grid->width");
    QV_ASSERT(y < grid->height, "y<grid->height");
    const int64_t x0 = std::max<int64_t>(x, 0);
    const int64_t y0 = std::max<int64_t>(y, 0);
    // On a grid 10 wide, x = 8 with width 5 ends at min(13, 10) = 10 and leaves columns 8 and 9; x
    // = -2 with width 5 leaves columns 0 to 2.
    const int64_t x1 = std::min<int64_t>(int64_t(x) + width, grid->width);
    const int64_t y1 = std::min<int64_t>(int64_t(y) + height, grid->height);
    // Nothing is left, for example when x equals the grid's width; span stays unset, so callers
    // must not read it after false.
    if (x0 >= x1 || y0 >= y1)
        return false;
    span = { int32_t(x0), int32_t(x1), int32_t(y0), int32_t(y1) };
    return true;
}

bool wordPasses(uint32_t word, uint32_t incFlags, uint32_t excFlags)
{
    // With incFlags 0101 and excFlags 0010 in binary, 1101 passes, 0100 lacks a bit and 0111 holds
    // a barred one. Two zero masks pass any word.
    return (word & incFlags) == incFlags && (word & excFlags) == 0;
}

} // namespace

LGC2DFlagGridTag* LG2DFlagGridCreate(int32_t width, int32_t height)
{
    QV_ASSERT(width > 0, "width>0");
    QV_ASSERT(height > 0, "height>0");
    uint32_t* words = allocateWords(width, height);
    QV_ASSERT(words, "flag grid of %d x %d cells does not fit in memory", width, height);
    return new LGC2DFlagGridTag { width, height, words };
}

void LG2DFlagGridDestroy(LGC2DFlagGridTag* grid)
{
    if (!grid)
        return;
    // The words came from calloc and the record from new, so each is released by its own
    // counterpart.
    std::free(grid->flags);
    delete grid;
}

void LG2DFlagGridResize(LGC2DFlagGridTag* grid, int32_t width, int32_t height)
{
    QV_ASSERT(width > 0, "width>0");
    QV_ASSERT(height > 0, "height>0");
    uint32_t* words = allocateWords(width, height);
    QV_ASSERT(words, "flag grid of %d x %d cells does not fit in memory", width, height);
    // Row by row, so that a cell keeps its place when the width changes.
    const int32_t keptColumns = std::min(width, grid->width);
    // Going from 4 x 3 to 6 x 2 keeps 4 columns and 2 rows; cell (1, 1) moves from word 5 to word
    // 7, which a single block copy would get wrong.
    const int32_t keptRows = std::min(height, grid->height);
    for (int32_t row = 0; row < keptRows; ++row)
        std::memcpy(words + size_t(row) * size_t(width), grid->flags + size_t(row) * size_t(grid->width),
            size_t(keptColumns) * sizeof(uint32_t));
    // Freed only after the copy has read it. Any pointer into the old words is invalid from here
    // on.
    std::free(grid->flags);
    grid->flags = words;
    grid->width = width;
    grid->height = height;
}

uint32_t LG2DFlagGridGetFlags(const LGC2DFlagGridTag* grid, int32_t x, int32_t y)
{
    assertCell(grid, x, y);
    // Past a returning assertion handler, an outside cell reads as having no flags.
    if (!cellInside(grid, x, y))
        return 0;
    return grid->flags[size_t(x) + size_t(y) * size_t(grid->width)];
}

bool LG2DFlagGridTestFlags(const LGC2DFlagGridTag* grid, int32_t x, int32_t y, uint32_t incFlags, uint32_t excFlags)
{
    assertCell(grid, x, y);
    // An outside cell fails even when both masks are zero.
    if (!cellInside(grid, x, y))
        return false;
    return wordPasses(grid->flags[size_t(x) + size_t(y) * size_t(grid->width)], incFlags, excFlags);
}

bool LG2DFlagGridContainsPoint(const LGC2DFlagGridTag* grid, int32_t x, int32_t y)
{
    return cellInside(grid, x, y);
}

void LG2DFlagGridApplyFlagsRange(
    LGC2DFlagGridTag* grid, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags)
{
    CellSpan span;
    if (!clipRange(grid, x, y, width, height, span))
        return;
    for (int32_t row = span.y0; row < span.y1; ++row) {
        uint32_t* words = grid->flags + size_t(row) * size_t(grid->width);
        for (int32_t column = span.x0; column < span.x1; ++column)
            words[column] |= flags;
    }
}

void LG2DFlagGridRemoveFlagsRange(
    LGC2DFlagGridTag* grid, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags)
{
    CellSpan span;
    if (!clipRange(grid, x, y, width, height, span))
        return;
    for (int32_t row = span.y0; row < span.y1; ++row) {
        uint32_t* words = grid->flags + size_t(row) * size_t(grid->width);
        for (int32_t column = span.x0; column < span.x1; ++column)
            words[column] &= ~flags;
    }
}

bool LG2DFlagGridTestFlagsRange(const LGC2DFlagGridTag* grid, int32_t x, int32_t y, int32_t width, int32_t height,
    uint32_t incFlags, uint32_t excFlags)
{
    CellSpan span;
    // A rectangle with no cells in the grid fails instead of passing for want of a counterexample.
    // One that overhangs is judged by its inner cells alone.
    if (!clipRange(grid, x, y, width, height, span))
        return false;
    for (int32_t row = span.y0; row < span.y1; ++row) {
        const uint32_t* words = grid->flags + size_t(row) * size_t(grid->width);
        for (int32_t column = span.x0; column < span.x1; ++column) {
            if (!wordPasses(words[column], incFlags, excFlags))
                return false;
        }
    }
    return true;
}
