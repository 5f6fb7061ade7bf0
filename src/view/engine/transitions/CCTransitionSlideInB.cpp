/*
 * Starts the incoming scene at minus the window height plus half a point; the move covers that
 * distance back to zero.
 */
#include "view/engine/transitions/CCTransitionSlideInB.h"

#include "view/engine/actions/CCMoveBy.h"

void CCTransitionSlideInB::initScenes()
{
    m_inScene->setPosition(ccp(0, -(windowSize().height - 0.5f)));
}

Ref<CCActionInterval> CCTransitionSlideInB::action()
{
    return CCMoveBy::actionWithDuration_position(m_duration, ccp(0, windowSize().height - 0.5f));
}
