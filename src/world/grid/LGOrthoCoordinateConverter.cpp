/*
 * Converts between world points and the cells of a rectangular grid, where a cell stands for its
 * centre point. Tile sizes must be non-zero, since the way back divides by them.
 */
#include "world/grid/LGOrthoCoordinateConverter.h"

#include <cmath>

Ref<LGOrthoCoordinateConverter> LGOrthoCoordinateConverter::converterWithTileSize_dimensions(
    CGSize tileSize, CGSize dimensions)
{
    Ref<LGOrthoCoordinateConverter> converter = makeRef<LGOrthoCoordinateConverter>();
    converter->initWithTileSize_dimensions(tileSize, dimensions);
    return converter;
}

void LGOrthoCoordinateConverter::initWithTileSize_dimensions(CGSize tileSize, CGSize dimensions)
{
    tileSize_ = tileSize;
    dimensions_ = dimensions;
}

CGPoint LGOrthoCoordinateConverter::worldPointFromGridPoint(CGPoint gridPoint) const
{
    // Half a tile is added to reach the centre: with 32x32 tiles, cell (2, 3) gives (80, 112).
    return { (gridPoint.x + 0.5f) * tileSize_.width, (gridPoint.y + 0.5f) * tileSize_.height };
}

CGPoint LGOrthoCoordinateConverter::absoluteGridPointFromWorldPoint(CGPoint worldPoint) const
{
    // Floor, not truncation: x = -5 with 32-wide tiles gives -1, where a cast would give 0 and
    // count the point as inside.
    return { std::floor(worldPoint.x / tileSize_.width), std::floor(worldPoint.y / tileSize_.height) };
}

CGPoint LGOrthoCoordinateConverter::gridPointFromWorldPoint(CGPoint worldPoint) const
{
    return LGGridPointClamp(absoluteGridPointFromWorldPoint(worldPoint), dimensions_);
}

CGPoint LGOrthoCoordinateConverter::worldPointClampToGrid(CGPoint worldPoint) const
{
    return worldPointFromGridPoint(gridPointFromWorldPoint(worldPoint));
}
