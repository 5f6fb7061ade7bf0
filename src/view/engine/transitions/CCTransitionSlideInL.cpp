/*
 * Slides both scenes by one shared offset. Subclasses change direction by overriding initScenes
 * and action, which have to agree: the start position plus the move must come to zero.
 */
#include "view/engine/transitions/CCTransitionSlideInL.h"

#include "view/engine/actions/CCEaseOut.h"
#include "view/engine/actions/CCMoveBy.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/transitions/CCTransitionScene.h"

void CCTransitionSlideInL::onEnter()
{
    CCTransitionScene::onEnter();
    initScenes();
    m_inScene->runAction(easeActionWithAction(action()));
    // action() is called again so that this scene runs its own move object; the finish action
    // hangs on this sequence alone.
    m_outScene->runAction(CCSequence::actions(easeActionWithAction(action()), finishAction()));
}

Ref<CCActionInterval> CCTransitionSlideInL::easeActionWithAction(const Ref<CCActionInterval>& action)
{
    return CCEaseOut::actionWithAction_rate(action, 2.0f);
}

void CCTransitionSlideInL::initScenes()
{
    m_inScene->setPosition(ccp(-(windowSize().width - 0.5f), 0));
}

Ref<CCActionInterval> CCTransitionSlideInL::action()
{
    return CCMoveBy::actionWithDuration_position(m_duration, ccp(windowSize().width - 0.5f, 0));
}
