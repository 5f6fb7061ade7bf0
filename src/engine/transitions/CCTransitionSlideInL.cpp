/*
 * Slides both scenes to the right by the same distance, the incoming one starting beyond the left
 * edge. initScenes must place it before the moves start.
 */
#include "engine/transitions/CCTransitionSlideInL.h"

#include "engine/actions/CCEaseOut.h"
#include "engine/actions/CCMoveBy.h"
#include "engine/actions/CCSequence.h"
#include "engine/transitions/CCTransitionScene.h"

void CCTransitionSlideInL::onEnter()
{
    CCTransitionScene::onEnter();
    initScenes();
    m_inScene->runAction(easeActionWithAction(action()));
    // Each scene gets its own action object, since a running action drives one target.
    m_outScene->runAction(CCSequence::actions(easeActionWithAction(action()), finishAction()));
}

Ref<CCActionInterval> CCTransitionSlideInL::easeActionWithAction(const Ref<CCActionInterval>& action)
{
    return CCEaseOut::actionWithAction_rate(action, 2.0f);
}

void CCTransitionSlideInL::initScenes()
{
    // The same 0.5 is taken off the move, so the scene ends exactly at 0: in a 480 wide window,
    // -479.5 + 479.5.
    m_inScene->setPosition(ccp(-(windowSize().width - 0.5f), 0));
}

Ref<CCActionInterval> CCTransitionSlideInL::action()
{
    return CCMoveBy::actionWithDuration_position(m_duration, ccp(windowSize().width - 0.5f, 0));
}
