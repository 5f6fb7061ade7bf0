/*
 * Flips with both X angles at 90, unzoomed, up-over leading.
 */
#include "engine/CCTransitionFlipY.h"

#include "engine/CCTransitionScene.h"

void CCTransitionFlipY::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationUpOver, 90, 90, false);
}
