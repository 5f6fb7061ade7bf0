/*
 * Selects the clockwise timer type for the inherited wipe.
 */
#include "view/engine/transitions/CCTransitionRadialCW.h"

#include "view/engine/sprites/CCProgressTimer.h"

int32_t CCTransitionRadialCW::radialType() const
{
    return kCCProgressTimerTypeRadialCW;
}
