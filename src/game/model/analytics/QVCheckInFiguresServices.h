#pragma once

// Check-in figures for the analytics session figures. The neutral instance counts the
// local saved game's stable and player (0 without one); a registered implementation
// (tests) replaces it.

#include "platform/foundation/Object.h"

#include <cstdint>

class QVCheckInFiguresServices : public platform::Object {
public:
    // The number of the current stable's pets whose check-in has this status (1 not
    // started, 2 at the place now, 3 expired).
    virtual int8_t numPetsForCheckinStatus(int32_t status);
    // The check-ins the local player has left.
    virtual int32_t numberOfAvailableCheckIns();
};
