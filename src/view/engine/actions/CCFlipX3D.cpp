/*
 * Moves the four corners of a single-cell grid so that the two columns swap sides, one passing in
 * front and the other behind. The grid comes from the target on each update, and nothing happens
 * without one.
 */
#include "view/engine/actions/CCFlipX3D.h"

#include "platform/foundation/Error.h"
#include "view/engine/actions/ccGridEffects.h"

#include <cmath>

Ref<CCFlipX3D> CCFlipX3D::actionWithDuration(ccTime duration)
{
    Ref<CCFlipX3D> action = makeRef<CCFlipX3D>();
    action->initWithDuration(duration);
    return action;
}

void CCFlipX3D::initWithDuration(ccTime duration)
{
    // Calls the base directly, as the size is fixed here and needs no check.
    CCGridAction::initWithSize_duration(ccg(1, 1), duration);
}

void CCFlipX3D::initWithSize_duration(ccGridSize size, ccTime duration)
{
    if (!(size == ccg(1, 1)))
        throw platform::NamedException("FlipX3D", "Grid size must be (1,1)");
    CCGridAction::initWithSize_duration(size, duration);
}

Ref<CCAction> CCFlipX3D::copyWithZone() const
{
    Ref<CCFlipX3D> copy = makeRef<CCFlipX3D>();
    copy->initWithSize_duration(m_gridSize, m_duration);
    return copy;
}

void CCFlipX3D::update(ccTime t)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
        return;
    float angle = kGridEffectPi * t;
    float mz = sinf(angle);
    float mx = cosf(angle / 2);
    float x0 = grid->originalVertex(ccg(1, 1)).x;
    float x1 = grid->originalVertex(ccg(0, 0)).x;
    // Tells which column has the larger x, so that a and b are the low side and c and d the high
    // side either way.
    bool normal = x0 > x1;
    float x = normal ? x0 : x1;
    ccGridSize a = normal ? ccg(0, 0) : ccg(1, 0);
    ccGridSize b = normal ? ccg(0, 1) : ccg(1, 1);
    ccGridSize c = normal ? ccg(1, 0) : ccg(0, 0);
    ccGridSize d = normal ? ccg(1, 1) : ccg(0, 1);
    // For x 100 at t 0.5, diffX is about 29.3 and diffZ is 25: the low side goes to 29.3 and the
    // high side to 70.7.
    float diffX = x - x * mx;
    float diffZ = fabsf(floorf(x * mz / 4.0f));
    for (ccGridSize pos : { a, b }) {
        // Starts from the original vertex, so offsets do not pile up.
        ccVertex3F v = grid->originalVertex(pos);
        v.x = diffX;
        v.z += diffZ;
        grid->setVertex_vertex(pos, v);
    }
    for (ccGridSize pos : { c, d }) {
        ccVertex3F v = grid->originalVertex(pos);
        v.x -= diffX;
        v.z -= diffZ;
        grid->setVertex_vertex(pos, v);
    }
}
