/*
 * Flips with both X angles zero and no zoom, right-over leading.
 */
#include "engine/CCTransitionFlipX.h"

#include "engine/CCTransitionScene.h"

void CCTransitionFlipX::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationRightOver, 0, 0, false);
}
