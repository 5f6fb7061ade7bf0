/*
 * Starts the incoming scene a window width less half a point to the right; the leftward move
 * cancels that offset.
 */
#include "view/engine/transitions/CCTransitionSlideInR.h"

#include "view/engine/actions/CCMoveBy.h"

void CCTransitionSlideInR::initScenes()
{
    m_inScene->setPosition(ccp(windowSize().width - 0.5f, 0));
}

Ref<CCActionInterval> CCTransitionSlideInR::action()
{
    return CCMoveBy::actionWithDuration_position(m_duration, ccp(-(windowSize().width - 0.5f), 0));
}
