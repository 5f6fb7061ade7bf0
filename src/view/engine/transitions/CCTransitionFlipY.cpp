/*
 * Enters the scenes, then starts an up-over flip with angles 90.
 */
#include "view/engine/transitions/CCTransitionFlipY.h"

#include "view/engine/transitions/CCTransitionScene.h"

void CCTransitionFlipY::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationUpOver, 90, 90, false);
}
