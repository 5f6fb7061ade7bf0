/*
 * Starts the incoming scene one window height above its place.
 */
#include "view/engine/transitions/CCTransitionMoveInT.h"

void CCTransitionMoveInT::initScenes()
{
    m_inScene->setPosition(ccp(0, windowSize().height));
}
