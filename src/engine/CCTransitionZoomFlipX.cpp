/*
 * Runs the flip with both X angles zero, with zoom.
 */
#include "engine/CCTransitionZoomFlipX.h"

#include "engine/CCTransitionScene.h"

void CCTransitionZoomFlipX::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationRightOver, 0, 0, true);
}
