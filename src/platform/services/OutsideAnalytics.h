#pragma once

// The outside analytics service, as this platform has it: events logged by name, with
// or without text parameters, are kept (the most recent ones, in order) instead of being
// sent to a third party. Safe from any thread.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace platform {

class OutsideAnalytics {
public:
    using Parameters = std::map<std::string, std::string>;
    struct Event {
        std::string name;
        Parameters parameters;
    };

    static constexpr size_t kKeptEvents = 1000;

    static void logEvent(const std::string& name);
    static void logEvent_withParameters(const std::string& name, const Parameters& parameters);

    // The kept events, oldest first.
    static std::vector<Event> recentEvents();
    static void reset();
};

} // namespace platform
