/*
 * Starts the incoming scene one window width to the right.
 */
#include "engine/CCTransitionMoveInR.h"

void CCTransitionMoveInR::initScenes()
{
    m_inScene->setPosition(ccp(windowSize().width, 0));
}
