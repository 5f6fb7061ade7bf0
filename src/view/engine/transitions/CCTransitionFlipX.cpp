/*
 * Enters the scenes, then starts a right-over flip with both angles 0.
 */
#include "view/engine/transitions/CCTransitionFlipX.h"

#include "view/engine/transitions/CCTransitionScene.h"

void CCTransitionFlipX::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationRightOver, 0, 0, false);
}
