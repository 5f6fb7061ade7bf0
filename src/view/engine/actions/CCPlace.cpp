/*
 * Sets the target's position once, at the start, to the point stored when the action was made.
 */
#include "view/engine/actions/CCPlace.h"

#include "view/engine/nodes/CCNode.h"

Ref<CCPlace> CCPlace::actionWithPosition(CGPoint position)
{
    Ref<CCPlace> place = makeRef<CCPlace>();
    place->initWithPosition(position);
    return place;
}

void CCPlace::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    target->setPosition(m_position);
}
