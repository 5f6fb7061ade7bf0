#pragma once

// The pet stable's size for the analytics session figures. The neutral instance counts
// the local saved game's pets (0 without one); a registered implementation replaces it.

#include "platform/foundation/Object.h"

#include <cstdint>

class QVStableFiguresServices : public platform::Object {
public:
    // The number of pets in the current stable.
    virtual int64_t petCount();
};
