/*
 * Maps square-grid cells to world points by scaling with the tile size, and back by dividing. The
 * clamped conversions go through the unclamped one. Tile sides must not be zero, since they are
 * divisors.
 */
#include "view/world/grid/LGOrthoCoordinateConverter.h"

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
    m_tileSize = tileSize;
    m_dimensions = dimensions;
}

CGPoint LGOrthoCoordinateConverter::worldPointFromGridPoint(CGPoint gridPoint) const
{
    // The half moves from the cell's corner to its centre: with 50 x 50 tiles, cell (2, 0) gives
    // (125, 25).
    return { (gridPoint.x + 0.5f) * m_tileSize.width, (gridPoint.y + 0.5f) * m_tileSize.height };
}

CGPoint LGOrthoCoordinateConverter::absoluteGridPointFromWorldPoint(CGPoint worldPoint) const
{
    // floor keeps points left of the origin outside the grid: -10 / 50 gives -1, where truncation
    // would give 0.
    return { std::floor(worldPoint.x / m_tileSize.width), std::floor(worldPoint.y / m_tileSize.height) };
}

CGPoint LGOrthoCoordinateConverter::gridPointFromWorldPoint(CGPoint worldPoint) const
{
    return LGGridPointClamp(absoluteGridPointFromWorldPoint(worldPoint), m_dimensions);
}

CGPoint LGOrthoCoordinateConverter::worldPointClampToGrid(CGPoint worldPoint) const
{
    return worldPointFromGridPoint(gridPointFromWorldPoint(worldPoint));
}
