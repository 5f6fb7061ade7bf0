/*
 * Selects the clockwise radial progress timer for the transition.
 */
#include "engine/transitions/CCTransitionRadialCW.h"

#include "engine/sprites/CCProgressTimer.h"

int32_t CCTransitionRadialCW::radialType() const
{
    return kCCProgressTimerTypeRadialCW;
}
