/*
 * Starts the up-over flip with both angles 90, with zoom.
 */
#include "engine/transitions/CCTransitionZoomFlipY.h"

#include "engine/transitions/CCTransitionScene.h"

void CCTransitionZoomFlipY::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationUpOver, 90, 90, true);
}
