/*
 * Starts the incoming scene one window width to the right.
 */
#include "view/engine/transitions/CCTransitionMoveInR.h"

void CCTransitionMoveInR::initScenes()
{
    m_inScene->setPosition(ccp(windowSize().width, 0));
}
