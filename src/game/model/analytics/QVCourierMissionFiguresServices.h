#pragma once

// Pets away on courier missions, for the analytics session figures. The neutral
// instance counts the local saved game's stable (0 without one); a registered
// implementation replaces it.

#include "platform/foundation/Object.h"

#include <cstdint>

class QVCourierMissionFiguresServices : public platform::Object {
public:
    // The number of the current stable's pets whose courier mission is set.
    virtual int64_t petsOnCourierMissionsCount();
};
