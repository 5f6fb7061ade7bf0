/*
 * Picks the progress timer's clockwise radial type for this transition.
 */
#include "engine/CCTransitionRadialCW.h"

#include "engine/CCProgressTimer.h"

int32_t CCTransitionRadialCW::radialType() const
{
    return kCCProgressTimerTypeRadialCW;
}
