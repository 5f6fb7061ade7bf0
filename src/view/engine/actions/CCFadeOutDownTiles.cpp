/*
 * Scores rows so that the highest y falls below 1 first.
 */
#include "view/engine/actions/CCFadeOutDownTiles.h"

#include "view/engine/actions/ccGridEffects.h"

#include <cmath>

float CCFadeOutDownTiles::testFunc_time(ccGridSize pos, ccTime t) const
{
    // Avoids dividing by zero.
    if (pos.y == 0)
        return 1;
    return powf(float(m_gridSize.y) * (1 - t) / float(pos.y), 6);
}
