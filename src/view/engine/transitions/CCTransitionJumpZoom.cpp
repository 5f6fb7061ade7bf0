/*
 * Splits the duration into four equal steps shared by two sequences, one on each scene. With a
 * duration of 4, the outgoing scene shrinks until 1 and jumps off until 2; the incoming one waits
 * until 2, jumps in until 3 and grows until 4.
 */
#include "view/engine/transitions/CCTransitionJumpZoom.h"

#include "view/engine/actions/CCDelayTime.h"
#include "view/engine/actions/CCJumpBy.h"
#include "view/engine/actions/CCScaleTo.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/transitions/CCTransitionScene.h"

void CCTransitionJumpZoom::onEnter()
{
    CCTransitionScene::onEnter();
    CGSize s = windowSize();
    m_inScene->setScale(0.5f);
    // One window to the right, so the jump by -width lands it at 0.
    m_inScene->setPosition(ccp(s.width, 0));
    m_inScene->setAnchorPoint(ccp(0.5f, 0.5f));
    m_outScene->setAnchorPoint(ccp(0.5f, 0.5f));
    Ref<CCFiniteTimeAction> jump
        = CCJumpBy::actionWithDuration_position_height_jumps(m_duration / 4, ccp(-s.width, 0), s.width / 4, 2);
    Ref<CCFiniteTimeAction> scaleIn = CCScaleTo::actionWithDuration_scale(m_duration / 4, 1.0f);
    Ref<CCFiniteTimeAction> scaleOut = CCScaleTo::actionWithDuration_scale(m_duration / 4, 0.5f);
    m_outScene->runAction(CCSequence::actions(scaleOut, jump));
    // The jump is copied because a running action keeps the state of its one target.
    m_inScene->runAction(CCSequence::actions(
        CCDelayTime::actionWithDuration(m_duration / 2), ccCopyAction(*jump), scaleIn, finishAction()));
}
