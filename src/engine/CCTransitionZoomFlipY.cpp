/*
 * Runs the flip with both X angles at 90, with zoom.
 */
#include "engine/CCTransitionZoomFlipY.h"

#include "engine/CCTransitionScene.h"

void CCTransitionZoomFlipY::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationUpOver, 90, 90, true);
}
