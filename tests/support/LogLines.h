#pragma once

// A log reporter that keeps every message it is given, for tests that check what a
// class logged. Register it with LLogger::addReporter_withName and remove it by name.

#include "base/core/LLogReporter.h"

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct LogLines final : LLogReporter {
    std::vector<std::string> lines;

    void reportWithGroup_level_location_message(
        std::string_view, LLogLevel, const LLogLocation&, std::string_view message) override
    {
        lines.emplace_back(message);
    }
    // Whether a message so far holds `text`.
    bool mentions(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
};

} // namespace testsupport
