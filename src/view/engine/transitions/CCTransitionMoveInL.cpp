/*
 * Places the incoming scene off screen and moves it to the origin; subclasses change the side by
 * overriding initScenes.
 */
#include "view/engine/transitions/CCTransitionMoveInL.h"

#include "view/engine/actions/CCEaseOut.h"
#include "view/engine/actions/CCMoveTo.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/transitions/CCTransitionScene.h"

void CCTransitionMoveInL::onEnter()
{
    CCTransitionScene::onEnter();
    // Must come before the action runs, as the move starts from the scene's current position.
    initScenes();
    m_inScene->runAction(CCSequence::actions(easeActionWithAction(action()), finishAction()));
}

Ref<CCActionInterval> CCTransitionMoveInL::action()
{
    return CCMoveTo::actionWithDuration_position(m_duration, ccp(0, 0));
}

Ref<CCActionInterval> CCTransitionMoveInL::easeActionWithAction(const Ref<CCActionInterval>& action)
{
    // Starts fast and slows down on arrival.
    return CCEaseOut::actionWithAction_rate(action, 2.0f);
}

void CCTransitionMoveInL::initScenes()
{
    m_inScene->setPosition(ccp(-windowSize().width, 0));
}
