/*
 * Splits the picture, swaps the scenes at the midpoint and plays the split backwards to close it.
 */
#include "view/engine/transitions/CCTransitionSplitCols.h"

#include "view/engine/actions/CCCallFunc.h"
#include "view/engine/actions/CCEaseInOut.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/actions/CCSplitCols.h"
#include "view/engine/actions/CCStopGrid.h"
#include "view/engine/transitions/CCTransitionScene.h"

void CCTransitionSplitCols::onEnter()
{
    CCTransitionScene::onEnter();
    // Stays hidden until hideOutShowIn swaps the scenes between the two halves.
    m_inScene->setVisible(false);
    Ref<CCActionInterval> split = action();
    Ref<CCFiniteTimeAction> seq = CCSequence::actions(split,
        CCCallFunc::actionWithTarget_selector(this, CC_SELECTOR(CCTransitionScene::hideOutShowIn)), split->reverse());
    // Easing wraps the whole there-and-back sequence, not each half.
    runAction(CCSequence::actions(
        easeActionWithAction(staticRefCast<CCActionInterval>(seq)), finishAction(), CCStopGrid::action()));
}

Ref<CCActionInterval> CCTransitionSplitCols::action()
{
    // Half the duration, because the reverse takes the other half: 1.2 seconds gives 0.6 each way.
    return CCSplitCols::actionWithCols_duration(3, m_duration / 2.0f);
}

Ref<CCActionInterval> CCTransitionSplitCols::easeActionWithAction(const Ref<CCActionInterval>& action)
{
    return CCEaseInOut::actionWithAction_rate(action, 3.0f);
}
