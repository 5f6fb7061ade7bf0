/*
 * Starts the incoming scene one window height below its final place.
 */
#include "view/engine/transitions/CCTransitionMoveInB.h"

void CCTransitionMoveInB::initScenes()
{
    m_inScene->setPosition(ccp(0, -windowSize().height));
}
