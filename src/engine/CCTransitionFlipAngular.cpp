/*
 * Flips about a diagonal, passing X angles of -45 and 45, unzoomed.
 */
#include "engine/CCTransitionFlipAngular.h"

#include "engine/CCTransitionScene.h"

void CCTransitionFlipAngular::onEnter()
{
    CCTransitionScene::onEnter();
    runFlip(kOrientationRightOver, -45, 45, false);
}
