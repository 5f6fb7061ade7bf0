#pragma once

// Finds a way between two cells of a flag grid for walking characters: a
// best-first search over the 4-neighbourhood whose estimate is the squared
// distance to the goal, so it heads straight for the goal and expands few cells
// in open terrain. Its paths are not always the shortest.

#include "view/world/grid/LG2DFlagGrid.h"
#include "view/world/path/LGPathNode.h"
#include "view/world/path/LGPathParams.h"

#include <vector>

// The cells from start to goal, both included; empty when there is no way within
// the masks, the cost limit or the search's cell budget. The start cell itself is
// neither bounds-checked nor flag-tested: from a start just outside the grid the path
// steps in. Main thread only.
std::vector<Ref<LGPathNode>> LGFindPath(
    CGPoint start, CGPoint goal, const LGPathParams& params, const LGC2DFlagGridTag* grid);
