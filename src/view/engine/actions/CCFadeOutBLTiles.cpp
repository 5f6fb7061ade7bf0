/*
 * Scores tiles so that the far corner falls below 1 first.
 */
#include "view/engine/actions/CCFadeOutBLTiles.h"

#include "view/engine/actions/ccGridEffects.h"

#include <cmath>

float CCFadeOutBLTiles::testFunc_time(ccGridSize pos, ccTime t) const
{
    // Avoids a division by zero.
    if (pos.x + pos.y == 0)
        return 1;
    float n = float(m_gridSize.x) * (1 - t) + float(m_gridSize.y) * (1 - t);
    return powf(n / float(pos.x + pos.y), 6);
}
