/*
 * Limits cells to the grid, one coordinate at a time.
 */
#include "view/world/grid/LGGridCoordinateConverter.h"

#include <algorithm>
#include <cmath>

namespace {

float clampCoordinate(float value, float count)
{
    // min and max would let a NaN through.
    if (std::isnan(value))
        return 0;
    // With count 10, 12 becomes 9 and -3 becomes 0.
    return std::max(std::min(value, count - 1), 0.0f);
}

} // namespace

CGPoint LGGridPointClamp(CGPoint cell, CGSize dimensions)
{
    return { clampCoordinate(cell.x, dimensions.width), clampCoordinate(cell.y, dimensions.height) };
}
