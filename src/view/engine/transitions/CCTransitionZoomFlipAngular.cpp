/*
 * Runs the zooming flip with opposite 45 degree x angles for the two scenes.
 */
#include "view/engine/transitions/CCTransitionZoomFlipAngular.h"

#include "view/engine/transitions/CCTransitionScene.h"

void CCTransitionZoomFlipAngular::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationRightOver, -45, 45, true);
}
