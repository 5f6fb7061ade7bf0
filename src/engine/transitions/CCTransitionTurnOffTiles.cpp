/*
 * Turns off the outgoing scene's tiles over m_duration. The sequence runs finishAction after the
 * eased effect and stops the grid last.
 */
#include "engine/transitions/CCTransitionTurnOffTiles.h"

#include "engine/actions/CCSequence.h"
#include "engine/actions/CCStopGrid.h"
#include "engine/actions/CCTurnOffTiles.h"
#include "engine/transitions/CCTransitionScene.h"

void CCTransitionTurnOffTiles::onEnter()
{
    CCTransitionScene::onEnter();
    Ref<CCActionInterval> toff = CCTurnOffTiles::actionWithSize_duration(tileGridSize(), m_duration);
    m_outScene->runAction(CCSequence::actions(easeActionWithAction(toff), finishAction(), CCStopGrid::action()));
}
