#pragma once

// Square cells: cell (x, y) covers [x, x + 1) x [y, y + 1) tiles from the world
// origin, and its world point is its centre.

#include "view/world/grid/LGGridCoordinateConverter.h"

class LGOrthoCoordinateConverter : public LGGridCoordinateConverter {
public:
    static Ref<LGOrthoCoordinateConverter> converterWithTileSize_dimensions(CGSize tileSize, CGSize dimensions);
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
