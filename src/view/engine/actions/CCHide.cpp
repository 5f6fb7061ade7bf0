/*
 * Clears the target's visible flag as soon as the action starts, and gives a CCShow as its
 * reverse.
 */
#include "view/engine/actions/CCHide.h"

#include "view/engine/actions/CCShow.h"
#include "view/engine/nodes/CCNode.h"

void CCHide::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    target->setVisible(false);
}

Ref<CCFiniteTimeAction> CCHide::reverse() const
{
    return CCShow::action();
}
