/*
 * Hides the target as soon as the action starts; reversing it yields a CCShow.
 */
#include "engine/actions/CCHide.h"

#include "engine/actions/CCShow.h"
#include "engine/nodes/CCNode.h"

void CCHide::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    target->setVisible(false);
}

Ref<CCFiniteTimeAction> CCHide::reverse() const
{
    return CCShow::action();
}
