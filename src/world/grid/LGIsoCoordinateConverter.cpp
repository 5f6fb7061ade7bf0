/*
 * Converts between grid cells and world points on an isometric map. Grid y runs towards the lower
 * left of the world and grid x towards the lower right, and the two formulas undo each other.
 */
#include "world/grid/LGIsoCoordinateConverter.h"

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
    tileSize_ = tileSize;
    dimensions_ = dimensions;
}

CGPoint LGIsoCoordinateConverter::worldPointFromGridPoint(CGPoint gridPoint) const
{
    const float tw = tileSize_.width;
    const float th = tileSize_.height;
    // With 64x32 tiles and 10x10 cells, cell (2, 3) gives x = 320 + 64 - 96 = 288 and y = 320 - 80
    // - 16 = 224.
    const float x = dimensions_.width * tw / 2 + gridPoint.x * tw / 2 - gridPoint.y * th;
    const float y = dimensions_.height * th - (gridPoint.x * tw / 2 + gridPoint.y * th) / 2 - th / 2;
    // The world has no points below its bottom edge.
    return { x, y < 0 ? 0.0f : y };
}

CGPoint LGIsoCoordinateConverter::absoluteGridPointFromWorldPoint(CGPoint worldPoint) const
{
    const float tw = tileSize_.width;
    const float th = tileSize_.height;
    // a is half the sum of the two grid terms and b half their difference. For (288, 224), a = 80
    // and b = -16, so (64 / 32, 96 / 32) gives back (2, 3).
    const float a = dimensions_.height * th - worldPoint.y - th / 2;
    const float b = (worldPoint.x - dimensions_.width * tw / 2) / 2;
    return { std::round((a + b) / (tw / 2)), std::round((a - b) / th) };
}

CGPoint LGIsoCoordinateConverter::gridPointFromWorldPoint(CGPoint worldPoint) const
{
    return LGGridPointClamp(absoluteGridPointFromWorldPoint(worldPoint), dimensions_);
}

CGPoint LGIsoCoordinateConverter::worldPointClampToGrid(CGPoint worldPoint) const
{
    return worldPointFromGridPoint(gridPointFromWorldPoint(worldPoint));
}
