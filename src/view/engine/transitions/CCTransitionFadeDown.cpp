/*
 * Supplies the downward tile action that the inherited onEnter eases and runs.
 */
#include "view/engine/transitions/CCTransitionFadeDown.h"

#include "view/engine/actions/CCFadeOutDownTiles.h"

Ref<CCActionInterval> CCTransitionFadeDown::actionWithSize(ccGridSize size)
{
    return CCFadeOutDownTiles::actionWithSize_duration(size, m_duration);
}
