/*
 * Switches off the target's grid if it is active; without a grid nothing happens.
 */
#include "engine/actions/CCStopGrid.h"

#include "engine/effects/CCGridBase.h"
#include "engine/nodes/CCNode.h"

void CCStopGrid::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    CCGridBase* grid = target->grid();
    if (grid && grid->active())
        grid->setActive(false);
}
