/*
 * Makes the target visible as soon as the action starts; its reverse is a new hide action.
 */
#include "view/engine/actions/CCShow.h"

#include "view/engine/actions/CCHide.h"
#include "view/engine/nodes/CCNode.h"

void CCShow::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    target->setVisible(true);
}

Ref<CCFiniteTimeAction> CCShow::reverse() const
{
    return CCHide::action();
}
