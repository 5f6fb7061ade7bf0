/*
 * Runs the diagonal flip, X angles -45 and 45, with zoom.
 */
#include "engine/CCTransitionZoomFlipAngular.h"

#include "engine/CCTransitionScene.h"

void CCTransitionZoomFlipAngular::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationRightOver, -45, 45, true);
}
