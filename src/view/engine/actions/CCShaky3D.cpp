/*
 * Adds new random offsets to the vertices of a 3D grid on each update, whatever the time value is.
 * x and y are moved in every case, z only when asked for.
 */
#include "view/engine/actions/CCShaky3D.h"

#include "view/engine/actions/ccGridEffects.h"

#include "platform/foundation/Random.h"
#include <cmath>
#include <cstdlib>

Ref<CCShaky3D> CCShaky3D::actionWithRange_shakeZ_grid_duration(
    int32_t range, bool shakeZ, ccGridSize size, ccTime duration)
{
    Ref<CCShaky3D> action = makeRef<CCShaky3D>();
    action->initWithRange_shakeZ_grid_duration(range, shakeZ, size, duration);
    return action;
}

void CCShaky3D::initWithRange_shakeZ_grid_duration(int32_t range, bool shakeZ, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    m_randrange = range;
    m_shakeZ = shakeZ;
}

Ref<CCAction> CCShaky3D::copyWithZone() const
{
    return actionWithRange_shakeZ_grid_duration(m_randrange, m_shakeZ, m_gridSize, m_duration);
}

void CCShaky3D::update(ccTime)
{
    CCGrid3D* grid = targetGrid();
    if (!grid || m_randrange < 1) // no range: nothing to shake (and no remainder by zero)
        return;
    // For a draw that isn't negative, a range of 3 gives remainders 0 to 5 and so offsets from -3
    // to 2; the range itself is not reached on the positive side. Each call draws again, so the
    // axes move independently.
    auto offset = [this] { return float(platform::Random::nextInt31() % (m_randrange * 2) - m_randrange); };
    ccForEachMeshVertex(*grid, [&](int32_t, int32_t, ccVertex3F& v) {
        v.x += offset();
        v.y += offset();
        if (m_shakeZ)
            v.z += offset();
    });
}
