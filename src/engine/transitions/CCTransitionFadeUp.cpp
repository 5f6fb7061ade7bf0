/*
 * Supplies the upward tile fade, lasting m_duration, as the transition's action.
 */
#include "engine/transitions/CCTransitionFadeUp.h"

#include "engine/actions/CCFadeOutUpTiles.h"

Ref<CCActionInterval> CCTransitionFadeUp::actionWithSize(ccGridSize size)
{
    return CCFadeOutUpTiles::actionWithSize_duration(size, m_duration);
}
