/*
 * Supplies the bottom-left tile fade that the inherited onEnter runs.
 */
#include "engine/transitions/CCTransitionFadeBL.h"

#include "engine/actions/CCFadeOutBLTiles.h"

Ref<CCActionInterval> CCTransitionFadeBL::actionWithSize(ccGridSize size)
{
    return CCFadeOutBLTiles::actionWithSize_duration(size, m_duration);
}
