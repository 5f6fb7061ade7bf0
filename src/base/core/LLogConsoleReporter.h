#pragma once

#include "base/core/LLogReporter.h"

// Writes each message to the system log as "I [Group] message": the first
// letter of the level's name, the group in brackets, then the message.
class LLogConsoleReporter : public LLogReporter {
public:
    void reportWithGroup_level_location_message(
        std::string_view group, LLogLevel level, const LLogLocation& location, std::string_view message) override;
};
