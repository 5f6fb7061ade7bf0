/*
 * Enters the scenes, then starts a right-over flip with angles -45 and 45.
 */
#include "view/engine/transitions/CCTransitionFlipAngular.h"

#include "view/engine/transitions/CCTransitionScene.h"

void CCTransitionFlipAngular::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationRightOver, -45, 45, false);
}
