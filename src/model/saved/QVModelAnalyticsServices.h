#pragma once

// Where the saved game and its models record analytics events: the game's analytics
// manager, which registers itself with platform::Services (QVAnalyticsManager::
// registerServices). Until then the events go nowhere.

#include "platform/foundation/Object.h"

#include <optional>
#include <string>

class QVModelAnalyticsServices : public platform::Object {
public:
    // An analytics event: category, action, name (none allowed) and value (none allowed).
    virtual void recordAnalyticsEvent(const std::string& category, const std::string& action,
        const std::optional<std::string>& name, const std::optional<std::string>& value)
    {
        (void)category;
        (void)action;
        (void)name;
        (void)value;
    }
};
