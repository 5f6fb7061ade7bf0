#pragma once

// The world's occupancy map: one 32-bit flag word per grid cell, row after row
// (the word of cell (x, y) is at x + y * width). A plain record with a C
// interface; the world holds it through LG2DFlagGridPtr.
//
// Flags are bits, not counts: applying a flag sets its bit whatever set it
// before, removing it clears the bit.

#include <cstdint>
#include <memory>

struct LGC2DFlagGridTag {
    int32_t width;
    int32_t height;
    uint32_t* flags;
};

// Creation. Both sizes must be positive; every word starts at zero.
LGC2DFlagGridTag* LG2DFlagGridCreate(int32_t width, int32_t height);
void LG2DFlagGridDestroy(LGC2DFlagGridTag* grid);
// Cells keep their (x, y) where the new size still holds them; cells that become
// new are clear.
void LG2DFlagGridResize(LGC2DFlagGridTag* grid, int32_t width, int32_t height);

// Single cells (x, y must lie inside the grid)
uint32_t LG2DFlagGridGetFlags(const LGC2DFlagGridTag* grid, int32_t x, int32_t y);
// True when the cell holds every bit of incFlags and no bit of excFlags.
bool LG2DFlagGridTestFlags(const LGC2DFlagGridTag* grid, int32_t x, int32_t y, uint32_t incFlags, uint32_t excFlags);
bool LG2DFlagGridContainsPoint(const LGC2DFlagGridTag* grid, int32_t x, int32_t y);

// Rectangles. The origin must lie inside the grid and the size be positive; the
// part of the rectangle beyond the grid's far edges is left out.
void LG2DFlagGridApplyFlagsRange(
    LGC2DFlagGridTag* grid, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
void LG2DFlagGridRemoveFlagsRange(
    LGC2DFlagGridTag* grid, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
// True when every cell of the rectangle passes LG2DFlagGridTestFlags.
bool LG2DFlagGridTestFlagsRange(const LGC2DFlagGridTag* grid, int32_t x, int32_t y, int32_t width, int32_t height,
    uint32_t incFlags, uint32_t excFlags);

// Owner for C++ holders: destroys the grid with its own function.
struct LG2DFlagGridDeleter {
    void operator()(LGC2DFlagGridTag* grid) const { LG2DFlagGridDestroy(grid); }
};
using LG2DFlagGridPtr = std::unique_ptr<LGC2DFlagGridTag, LG2DFlagGridDeleter>;

inline LG2DFlagGridPtr LG2DFlagGridMake(int32_t width, int32_t height)
{
    return LG2DFlagGridPtr(LG2DFlagGridCreate(width, height));
}
