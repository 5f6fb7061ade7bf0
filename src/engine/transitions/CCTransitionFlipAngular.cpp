/*
 * Starts the right-over flip with angles -45 and 45, without zoom.
 */
#include "engine/transitions/CCTransitionFlipAngular.h"

#include "engine/transitions/CCTransitionScene.h"

void CCTransitionFlipAngular::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationRightOver, -45, 45, false);
}
