/*
 * Runs a tile action, chosen through the virtual actionWithSize, on the outgoing scene.
 */
#include "view/engine/transitions/CCTransitionFadeTR.h"

#include "view/engine/actions/CCFadeOutTRTiles.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/actions/CCStopGrid.h"
#include "view/engine/transitions/CCTransitionScene.h"

void CCTransitionFadeTR::onEnter()
{
    CCTransitionScene::onEnter();
    Ref<CCActionInterval> fade = actionWithSize(tileGridSize());
    // The grid is stopped after finish has hidden the scene, so its whole picture does not
    // reappear.
    m_outScene->runAction(CCSequence::actions(easeActionWithAction(fade), finishAction(), CCStopGrid::action()));
}

Ref<CCActionInterval> CCTransitionFadeTR::actionWithSize(ccGridSize size)
{
    return CCFadeOutTRTiles::actionWithSize_duration(size, m_duration);
}
