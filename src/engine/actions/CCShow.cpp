/*
 * Makes the target visible as soon as the action starts; reversing it yields a CCHide.
 */
#include "engine/actions/CCShow.h"

#include "engine/actions/CCHide.h"
#include "engine/nodes/CCNode.h"

void CCShow::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    target->setVisible(true);
}

Ref<CCFiniteTimeAction> CCShow::reverse() const
{
    return CCHide::action();
}
