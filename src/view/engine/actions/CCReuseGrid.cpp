/*
 * Adds the given count to the reuse counter of the target's grid when started; a target without a
 * grid, or with an inactive one, is left alone.
 */
#include "view/engine/actions/CCReuseGrid.h"

#include "view/engine/effects/CCGridBase.h"
#include "view/engine/nodes/CCNode.h"

Ref<CCReuseGrid> CCReuseGrid::actionWithTimes(int32_t times)
{
    Ref<CCReuseGrid> action = makeRef<CCReuseGrid>();
    action->initWithTimes(times);
    return action;
}

void CCReuseGrid::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    CCGridBase* grid = target->grid();
    if (grid && grid->active())
        grid->setReuseGrid(grid->reuseGrid() + m_times);
}
