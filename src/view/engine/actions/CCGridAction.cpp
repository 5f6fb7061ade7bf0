#include "view/engine/actions/CCGridAction.h"

#include "platform/foundation/Error.h"
#include "view/engine/actions/CCReverseTime.h"
#include "view/engine/nodes/CCNode.h"

void CCGridAction::initWithSize_duration(ccGridSize size, ccTime duration)
{
    initWithDuration(duration);
    m_gridSize = size;
}

Ref<CCAction> CCGridAction::copyWithZone() const
{
    return ccGridActionWithSize<CCGridAction>(m_gridSize, m_duration);
}

void CCGridAction::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // Decides on reuse before making a grid, which would cost a texture.
    CCGridBase* current = target->grid();
    if (current && current->reuseGrid() > 0) {
        if (!current->active() || !(current->gridSize() == m_gridSize) || !isGridOfKind(*current))
            throw platform::NamedException("GridBase", "Cannot reuse grid");
        current->reuse();
        return;
    }
    // None when the driver cannot render into a grid (logged): the node then draws as it is.
    Ref<CCGridBase> fresh = grid();
    if (current && current->active())
        current->setActive(false);
    target->setGrid(fresh);
    if (fresh)
        fresh->setActive(true);
}

Ref<CCFiniteTimeAction> CCGridAction::reverse() const
{
    return CCReverseTime::actionWithAction(staticRefCast<CCFiniteTimeAction>(copyWithZone()));
}

Ref<CCGridBase> CCGridAction::grid()
{
    throw platform::NamedException("GridBase", "Abstract class needs implementation");
}
