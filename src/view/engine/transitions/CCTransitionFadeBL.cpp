/*
 * Supplies the bottom-left tile action that the inherited onEnter eases and runs.
 */
#include "view/engine/transitions/CCTransitionFadeBL.h"

#include "view/engine/actions/CCFadeOutBLTiles.h"

Ref<CCActionInterval> CCTransitionFadeBL::actionWithSize(ccGridSize size)
{
    return CCFadeOutBLTiles::actionWithSize_duration(size, m_duration);
}
