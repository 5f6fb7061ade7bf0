/*
 * Starts the incoming scene a window height less half a point up; the downward move cancels that
 * offset.
 */
#include "view/engine/transitions/CCTransitionSlideInT.h"

#include "view/engine/actions/CCMoveBy.h"

void CCTransitionSlideInT::initScenes()
{
    m_inScene->setPosition(ccp(0, windowSize().height - 0.5f));
}

Ref<CCActionInterval> CCTransitionSlideInT::action()
{
    return CCMoveBy::actionWithDuration_position(m_duration, ccp(0, -(windowSize().height - 0.5f)));
}
