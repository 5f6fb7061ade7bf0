/*
 * Starts the right-over flip with both angles 0, with zoom.
 */
#include "engine/transitions/CCTransitionZoomFlipX.h"

#include "engine/transitions/CCTransitionScene.h"

void CCTransitionZoomFlipX::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationRightOver, 0, 0, true);
}
