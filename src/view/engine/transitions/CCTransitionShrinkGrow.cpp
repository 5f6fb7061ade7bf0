/*
 * Shrinks the outgoing scene while the incoming one grows, both over the full duration and through
 * the same ease-out.
 */
#include "view/engine/transitions/CCTransitionShrinkGrow.h"

#include "view/engine/actions/CCEaseOut.h"
#include "view/engine/actions/CCScaleTo.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/transitions/CCTransitionScene.h"

void CCTransitionShrinkGrow::onEnter()
{
    CCTransitionScene::onEnter();
    // Starts close to zero rather than at it, so the scale is not degenerate.
    m_inScene->setScale(0.001f);
    m_outScene->setScale(1);
    // Different anchors make the scenes scale about points two thirds and one third across.
    m_inScene->setAnchorPoint(ccp(2 / 3.0f, 0.5f));
    m_outScene->setAnchorPoint(ccp(1 / 3.0f, 0.5f));
    m_inScene->runAction(easeActionWithAction(CCScaleTo::actionWithDuration_scale(m_duration, 1.0f)));
    m_outScene->runAction(CCSequence::actions(
        easeActionWithAction(CCScaleTo::actionWithDuration_scale(m_duration, 0.01f)), finishAction()));
}

Ref<CCActionInterval> CCTransitionShrinkGrow::easeActionWithAction(const Ref<CCActionInterval>& action)
{
    return CCEaseOut::actionWithAction_rate(action, 2.0f);
}
