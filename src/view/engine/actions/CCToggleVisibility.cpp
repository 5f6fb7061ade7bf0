/*
 * Flips the target's visibility once, at start.
 */
#include "view/engine/actions/CCToggleVisibility.h"

#include "view/engine/nodes/CCNode.h"

void CCToggleVisibility::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    target->setVisible(!target->visible());
}

Ref<CCFiniteTimeAction> CCToggleVisibility::reverse() const
{
    // Toggling undoes itself, so the reverse is another toggle.
    return action();
}
