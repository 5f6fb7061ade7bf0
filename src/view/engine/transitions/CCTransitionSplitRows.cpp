/*
 * Swaps in a split of three rows, again lasting half the duration.
 */
#include "view/engine/transitions/CCTransitionSplitRows.h"

#include "view/engine/actions/CCSplitRows.h"

Ref<CCActionInterval> CCTransitionSplitRows::action()
{
    return CCSplitRows::actionWithRows_duration(3, m_duration / 2.0f);
}
