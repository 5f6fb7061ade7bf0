#include "engine/actions/CCStopGrid.h"

#include "engine/CCGridBase.h"
#include "engine/CCNode.h"

void CCStopGrid::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    CCGridBase* grid = target->grid();
    if (grid && grid->active())
        grid->setActive(false);
}
