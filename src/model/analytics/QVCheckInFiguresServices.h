#pragma once

// Check-in figures for the analytics session figures. Filled by the places and
// check-ins code (registered with platform::Services); until then 0.

#include "platform/foundation/Object.h"

#include <cstdint>

class QVCheckInFiguresServices : public platform::Object {
public:
    // The number of the current stable's pets whose check-in has this status (1 not
    // started, 2 at the place now, 3 expired).
    virtual int8_t numPetsForCheckinStatus(int32_t status)
    {
        (void)status;
        return 0;
    }
    // The check-ins the local player has left.
    virtual int32_t numberOfAvailableCheckIns() { return 0; }
};
