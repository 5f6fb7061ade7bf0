#pragma once

// Crossing-count test of a point against a polygon (vertices in order, closed
// from the last back to the first). Points on the lower edges count as outside,
// on the upper ones as inside; no vertices means outside.

#include "view/engine/support/CCGeometry.h"

#include <cstdint>

bool InsidePolygon(const CGPoint* vertices, int32_t count, CGPoint point);
