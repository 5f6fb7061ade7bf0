/*
 * Spins the outgoing scene twice while shrinking it to almost nothing, then plays the same
 * movement backwards on the incoming scene.
 */
#include "engine/transitions/CCTransitionRotoZoom.h"

#include "engine/actions/CCDelayTime.h"
#include "engine/actions/CCRotateBy.h"
#include "engine/actions/CCScaleBy.h"
#include "engine/actions/CCSequence.h"
#include "engine/actions/CCSpawn.h"
#include "engine/transitions/CCTransitionScene.h"

void CCTransitionRotoZoom::onEnter()
{
    CCTransitionScene::onEnter();
    // Starts at 0.001 because the reversed scaling multiplies by 1000, which ends at full size.
    m_inScene->setScale(0.001f);
    m_outScene->setScale(1);
    m_inScene->setAnchorPoint(ccp(0.5f, 0.5f));
    m_outScene->setAnchorPoint(ccp(0.5f, 0.5f));
    Ref<CCFiniteTimeAction> rotoZoom
        = CCSequence::actions(CCSpawn::actions(CCScaleBy::actionWithDuration_scale(m_duration / 2, 0.001f),
                                  CCRotateBy::actionWithDuration_angle(m_duration / 2, 360 * 2)),
            CCDelayTime::actionWithDuration(m_duration / 2));
    m_outScene->runAction(rotoZoom);
    // Reversing puts the delay first: with a duration of 2, the outgoing scene shrinks during
    // second one and the incoming scene grows during second two.
    m_inScene->runAction(CCSequence::actions(rotoZoom->reverse(), finishAction()));
}
