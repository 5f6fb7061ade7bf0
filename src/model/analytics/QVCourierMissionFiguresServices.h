#pragma once

// Pets away on courier missions, for the analytics session figures. Filled by the
// trains and missions code (registered with platform::Services); until then 0.

#include "platform/foundation/Object.h"

#include <cstdint>

class QVCourierMissionFiguresServices : public platform::Object {
public:
    // The number of the current stable's pets whose courier mission is set.
    virtual int64_t petsOnCourierMissionsCount() { return 0; }
};
