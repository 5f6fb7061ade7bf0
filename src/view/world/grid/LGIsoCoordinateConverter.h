#pragma once

// Isometric cells: each cell is a diamond of `tileSize` world points. Grid x runs
// down to the right, grid y down to the left, and cell (0, 0) is the top corner
// of the whole diamond. With a tile twice as wide as high (the town's 50 x 25)
// the two directions of conversion are inverse on cell points.

#include "view/world/grid/LGGridCoordinateConverter.h"

class LGIsoCoordinateConverter : public LGGridCoordinateConverter {
public:
    static Ref<LGIsoCoordinateConverter> converterWithTileSize_dimensions(CGSize tileSize, CGSize dimensions);
    void initWithTileSize_dimensions(CGSize tileSize, CGSize dimensions);

    CGPoint worldPointFromGridPoint(CGPoint gridPoint) const override;
    CGPoint gridPointFromWorldPoint(CGPoint worldPoint) const override;
    CGPoint absoluteGridPointFromWorldPoint(CGPoint worldPoint) const override;
    CGPoint worldPointClampToGrid(CGPoint worldPoint) const override;
    void resizeWithDimensions(CGSize dimensions) override { m_dimensions = dimensions; }

    CGSize tileSize() const { return m_tileSize; }
    CGSize dimensions() const { return m_dimensions; }

private:
    CGSize m_tileSize;
    CGSize m_dimensions;
};
