/*
 * Supplies the upward tile action that the inherited onEnter eases and runs.
 */
#include "view/engine/transitions/CCTransitionFadeUp.h"

#include "view/engine/actions/CCFadeOutUpTiles.h"

Ref<CCActionInterval> CCTransitionFadeUp::actionWithSize(ccGridSize size)
{
    return CCFadeOutUpTiles::actionWithSize_duration(size, m_duration);
}
