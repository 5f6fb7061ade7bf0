/*
 * Runs the zooming flip with both x angles at 90 degrees.
 */
#include "view/engine/transitions/CCTransitionZoomFlipY.h"

#include "view/engine/transitions/CCTransitionScene.h"

void CCTransitionZoomFlipY::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationUpOver, 90, 90, true);
}
