#pragma once

// The pet stable's size for the analytics session figures. Filled by the pet stable
// model (registered with platform::Services); until then 0.

#include "platform/foundation/Object.h"

#include <cstdint>

class QVStableFiguresServices : public platform::Object {
public:
    // The number of pets in the current stable.
    virtual int64_t petCount() { return 0; }
};
