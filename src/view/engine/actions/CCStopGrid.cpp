/*
 * Deactivates the target's grid at start, and changes nothing when there is no active grid.
 */
#include "view/engine/actions/CCStopGrid.h"

#include "view/engine/effects/CCGridBase.h"
#include "view/engine/nodes/CCNode.h"

void CCStopGrid::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    CCGridBase* grid = target->grid();
    if (grid && grid->active())
        grid->setActive(false);
}
