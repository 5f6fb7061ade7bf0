/*
 * Turns off the outgoing scene's tiles over the full duration, uncovering the incoming scene,
 * which sceneOrder places underneath; finishing and stopping the grid follow in that order.
 */
#include "view/engine/transitions/CCTransitionTurnOffTiles.h"

#include "view/engine/actions/CCSequence.h"
#include "view/engine/actions/CCStopGrid.h"
#include "view/engine/actions/CCTurnOffTiles.h"
#include "view/engine/transitions/CCTransitionScene.h"

void CCTransitionTurnOffTiles::onEnter()
{
    CCTransitionScene::onEnter();
    Ref<CCActionInterval> toff = CCTurnOffTiles::actionWithSize_duration(tileGridSize(), m_duration);
    m_outScene->runAction(CCSequence::actions(easeActionWithAction(toff), finishAction(), CCStopGrid::action()));
}
