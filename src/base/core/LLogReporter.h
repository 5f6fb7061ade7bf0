#pragma once

#include "base/core/LLogLevel.h"
#include "platform/foundation/Object.h"

#include <string_view>

// Receives every finished log message. The logger calls its reporters one
// message at a time while holding its reporters lock, so a reporter must not
// log, nor add or remove reporters, from inside its report.
class LLogReporter : public platform::Object {
public:
    virtual void reportWithGroup_level_location_message(
        std::string_view group, LLogLevel level, const LLogLocation& location, std::string_view message)
        = 0;
};
