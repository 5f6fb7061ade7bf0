/*
 * Runs one sequence on the outgoing scene: its tiles turn off over the full duration, then the
 * transition finishes, and the grid stops last.
 */
#include "engine/CCTransitionTurnOffTiles.h"

#include "engine/CCTransitionScene.h"
#include "engine/actions/CCSequence.h"
#include "engine/actions/CCStopGrid.h"
#include "engine/actions/CCTurnOffTiles.h"

void CCTransitionTurnOffTiles::onEnter()
{
    CCTransitionScene::onEnter();
    Ref<CCActionInterval> toff = CCTurnOffTiles::actionWithSize_duration(tileGridSize(), m_duration);
    m_outScene->runAction(CCSequence::actions(easeActionWithAction(toff), finishAction(), CCStopGrid::action()));
}
