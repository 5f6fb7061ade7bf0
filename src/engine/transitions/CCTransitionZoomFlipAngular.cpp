/*
 * Starts the right-over flip with angles -45 and 45, with zoom.
 */
#include "engine/transitions/CCTransitionZoomFlipAngular.h"

#include "engine/transitions/CCTransitionScene.h"

void CCTransitionZoomFlipAngular::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationRightOver, -45, 45, true);
}
