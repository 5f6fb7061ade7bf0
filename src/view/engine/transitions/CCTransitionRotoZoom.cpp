/*
 * Builds one spin-and-shrink action for the outgoing scene and runs its reverse on the incoming
 * one.
 */
#include "view/engine/transitions/CCTransitionRotoZoom.h"

#include "view/engine/actions/CCDelayTime.h"
#include "view/engine/actions/CCRotateBy.h"
#include "view/engine/actions/CCScaleBy.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/actions/CCSpawn.h"
#include "view/engine/transitions/CCTransitionScene.h"

void CCTransitionRotoZoom::onEnter()
{
    CCTransitionScene::onEnter();
    // Tiny but not 0: the reversed scaling multiplies by 1000, and 0.001 x 1000 gives 1, whereas 0
    // would stay 0.
    m_inScene->setScale(0.001f);
    m_outScene->setScale(1);
    m_inScene->setAnchorPoint(ccp(0.5f, 0.5f));
    m_outScene->setAnchorPoint(ccp(0.5f, 0.5f));
    Ref<CCFiniteTimeAction> rotoZoom
        = CCSequence::actions(CCSpawn::actions(CCScaleBy::actionWithDuration_scale(m_duration / 2, 0.001f),
                                  CCRotateBy::actionWithDuration_angle(m_duration / 2, 360 * 2)),
            CCDelayTime::actionWithDuration(m_duration / 2));
    m_outScene->runAction(rotoZoom);
    // Reversing also puts the delay first, so the incoming scene waits out the first half.
    m_inScene->runAction(CCSequence::actions(rotoZoom->reverse(), finishAction()));
}
