#pragma once

// Converts between grid cells (whole numbers carried as floats) and world points
// (the node space of the world's content layer, y up). The world is given one
// by its creator.

#include "platform/foundation/Object.h"
#include "view/engine/support/CCGeometry.h"

class LGGridCoordinateConverter : public platform::Object {
public:
    virtual CGPoint worldPointFromGridPoint(CGPoint gridPoint) const = 0;
    // The cell under a world point, clamped into the grid.
    virtual CGPoint gridPointFromWorldPoint(CGPoint worldPoint) const = 0;
    // The cell under a world point; may lie outside the grid.
    virtual CGPoint absoluteGridPointFromWorldPoint(CGPoint worldPoint) const = 0;
    // Snaps a world point to the world point of the clamped cell under it.
    virtual CGPoint worldPointClampToGrid(CGPoint worldPoint) const = 0;
    virtual void resizeWithDimensions(CGSize dimensions) = 0;
};

// A cell limited to columns [0, width - 1] and rows [0, height - 1] (upper limit
// first, so an empty grid gives 0). A coordinate that is not a number becomes 0,
// so the answer is always a cell of the grid.
CGPoint LGGridPointClamp(CGPoint cell, CGSize dimensions);
