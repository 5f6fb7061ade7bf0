/*
 * Maps cells to diamond centres and back by solving the same two linear equations. Clamping is
 * layered on the unclamped conversion, so both share one formula.
 */
#include "view/world/grid/LGIsoCoordinateConverter.h"

#include <cmath>

Ref<LGIsoCoordinateConverter> LGIsoCoordinateConverter::converterWithTileSize_dimensions(
    CGSize tileSize, CGSize dimensions)
{
    Ref<LGIsoCoordinateConverter> converter = makeRef<LGIsoCoordinateConverter>();
    converter->initWithTileSize_dimensions(tileSize, dimensions);
    return converter;
}

void LGIsoCoordinateConverter::initWithTileSize_dimensions(CGSize tileSize, CGSize dimensions)
{
    m_tileSize = tileSize;
    m_dimensions = dimensions;
}

CGPoint LGIsoCoordinateConverter::worldPointFromGridPoint(CGPoint gridPoint) const
{
    const float tw = m_tileSize.width;
    const float th = m_tileSize.height;
    // With 50 x 25 tiles and a 10 x 10 grid, cell (2, 1) gives x = 250 + 50 - 25 = 275 and y = 250
    // - 37.5 - 12.5 = 200.
    const float x = m_dimensions.width * tw / 2 + gridPoint.x * tw / 2 - gridPoint.y * th;
    const float y = m_dimensions.height * th - (gridPoint.x * tw / 2 + gridPoint.y * th) / 2 - th / 2;
    // The world has no points below its bottom edge.
    return { x, y < 0 ? 0.0f : y };
}

CGPoint LGIsoCoordinateConverter::absoluteGridPointFromWorldPoint(CGPoint worldPoint) const
{
    const float tw = m_tileSize.width;
    const float th = m_tileSize.height;
    const float a = m_dimensions.height * th - worldPoint.y - th / 2;
    const float b = (worldPoint.x - m_dimensions.width * tw / 2) / 2;
    // Back from (275, 200): a = 37.5 and b = 12.5 give 50 / 25 = 2 and 25 / 25 = 1. Rounding picks
    // the nearest centre.
    return { std::round((a + b) / (tw / 2)), std::round((a - b) / th) };
}

CGPoint LGIsoCoordinateConverter::gridPointFromWorldPoint(CGPoint worldPoint) const
{
    return LGGridPointClamp(absoluteGridPointFromWorldPoint(worldPoint), m_dimensions);
}

CGPoint LGIsoCoordinateConverter::worldPointClampToGrid(CGPoint worldPoint) const
{
    return worldPointFromGridPoint(gridPointFromWorldPoint(worldPoint));
}
