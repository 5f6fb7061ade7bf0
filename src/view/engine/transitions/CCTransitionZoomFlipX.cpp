/*
 * Runs the zooming flip with both x angles at zero.
 */
#include "view/engine/transitions/CCTransitionZoomFlipX.h"

#include "view/engine/transitions/CCTransitionScene.h"

void CCTransitionZoomFlipX::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationRightOver, 0, 0, true);
}
