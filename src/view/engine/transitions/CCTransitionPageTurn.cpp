/*
 * Runs a page-turn grid action on one of the scenes: forwards on the outgoing one, backwards in
 * reverse on the incoming one. The direction is stored at initialisation and decides the drawing
 * order, the action and the scene that carries it, so the turning page is the upper scene.
 */
#include "view/engine/transitions/CCTransitionPageTurn.h"

#include "view/engine/actions/CCPageTurn3D.h"
#include "view/engine/actions/CCReverseTime.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/actions/CCShow.h"
#include "view/engine/actions/CCStopGrid.h"
#include "view/engine/transitions/CCTransitionScene.h"

Ref<CCTransitionPageTurn> CCTransitionPageTurn::transitionWithDuration_scene_backwards(
    ccTime duration, const Ref<CCScene>& scene, bool backwards)
{
    Ref<CCTransitionPageTurn> transition = makeRef<CCTransitionPageTurn>();
    transition->initWithDuration_scene_backwards(duration, scene, backwards);
    return transition;
}

void CCTransitionPageTurn::initWithDuration_scene_backwards(ccTime duration, const Ref<CCScene>& scene, bool backwards)
{
    m_back = backwards; // before the base, whose sceneOrder reads it
    initWithDuration_scene(duration, scene);
}

Ref<CCActionInterval> CCTransitionPageTurn::actionWithSize(ccGridSize size)
{
    Ref<CCActionInterval> turn = CCPageTurn3D::actionWithSize_duration(size, m_duration);
    if (m_back)
        return CCReverseTime::actionWithAction(turn);
    return turn;
}

void CCTransitionPageTurn::onEnter()
{
    CCTransitionScene::onEnter();
    CGSize s = windowSize();
    // The longer side gets 16 cells: 480 x 320 gives 16 x 12, while a square window takes 12 x 16.
    ccGridSize grid = s.width > s.height ? ccg(16, 12) : ccg(12, 16);
    Ref<CCActionInterval> turn = actionWithSize(grid);
    if (!m_back) {
        m_outScene->runAction(CCSequence::actions(turn, finishAction(), CCStopGrid::action()));
        return;
    }
    // Hidden until the sequence starts, so the page is not seen lying flat before it turns in.
    m_inScene->setVisible(false);
    m_inScene->runAction(CCSequence::actions(CCShow::action(), turn, finishAction(), CCStopGrid::action()));
}
