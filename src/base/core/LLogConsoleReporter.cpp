/*
 * Passes each log message to LTrace as a single line, leaving out its source location.
 */
#include "base/core/LLogConsoleReporter.h"

#include "base/core/LTrace.h"

void LLogConsoleReporter::reportWithGroup_level_location_message(
    std::string_view group, LLogLevel level, const LLogLocation&, std::string_view message)
{
    LTrace("%C [%@] %@", LLogLevelName(level).front(), group, message);
}
