/*
 * Fades the outgoing scene away in tiles. onEnter gets the fade from the virtual actionWithSize,
 * so a subclass changes the effect by overriding that alone.
 */
#include "engine/transitions/CCTransitionFadeTR.h"

#include "engine/actions/CCFadeOutTRTiles.h"
#include "engine/actions/CCSequence.h"
#include "engine/actions/CCStopGrid.h"
#include "engine/transitions/CCTransitionScene.h"

void CCTransitionFadeTR::onEnter()
{
    CCTransitionScene::onEnter();
    Ref<CCActionInterval> fade = actionWithSize(tileGridSize());
    // The grid is stopped last, once the fade has played.
    m_outScene->runAction(CCSequence::actions(easeActionWithAction(fade), finishAction(), CCStopGrid::action()));
}

Ref<CCActionInterval> CCTransitionFadeTR::actionWithSize(ccGridSize size)
{
    return CCFadeOutTRTiles::actionWithSize_duration(size, m_duration);
}
