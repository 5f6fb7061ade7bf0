/*
 * Swaps the two rows of a single-cell grid, shifting them in opposite directions in depth. The
 * inherited initialisers keep the grid at 1 x 1, which the fixed corner positions in update depend
 * on.
 */
#include "view/engine/actions/CCFlipY3D.h"

#include "view/engine/actions/ccGridEffects.h"

#include <cmath>

Ref<CCFlipY3D> CCFlipY3D::actionWithDuration(ccTime duration)
{
    Ref<CCFlipY3D> action = makeRef<CCFlipY3D>();
    action->initWithDuration(duration);
    return action;
}

Ref<CCAction> CCFlipY3D::copyWithZone() const
{
    Ref<CCFlipY3D> copy = makeRef<CCFlipY3D>();
    copy->initWithSize_duration(m_gridSize, m_duration);
    return copy;
}

void CCFlipY3D::update(ccTime t)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
        return;
    float angle = kGridEffectPi * t;
    float mz = sinf(angle);
    float my = cosf(angle / 2);
    float y0 = grid->originalVertex(ccg(1, 1)).y;
    float y1 = grid->originalVertex(ccg(0, 0)).y;
    // Picks the row with the smaller y as setRow, whichever way up the grid is.
    bool normal = y0 > y1;
    float y = normal ? y0 : y1;
    int32_t setRow = normal ? 0 : 1;
    int32_t subtractRow = 1 - setRow;
    // For y 200 at t 1/3, diffY is about 26.8 and diffZ is 43: setRow goes to 26.8 and the other
    // row to 173.2.
    float diffY = y - y * my;
    float diffZ = fabsf(floorf(y * mz / 4.0f));
    for (int32_t column = 0; column <= 1; ++column) {
        ccVertex3F v = grid->originalVertex(ccg(column, setRow));
        v.y = diffY;
        v.z += diffZ;
        grid->setVertex_vertex(ccg(column, setRow), v);
        ccVertex3F w = grid->originalVertex(ccg(column, subtractRow));
        w.y -= diffY;
        w.z -= diffZ;
        grid->setVertex_vertex(ccg(column, subtractRow), w);
    }
}
