#pragma once

// Where the saved game and its models record analytics events: the game's analytics
// manager, which registers itself with platform::Services (QVAnalyticsManager::
// registerServices). Until then the events go nowhere.

#include "platform/foundation/Object.h"

#include <optional>
#include <string>

// The optional text fields of a full analytics event (none leaves a field out).
struct QVAnalyticsEventFields {
    std::optional<std::string> name;
    std::optional<std::string> value;
    std::optional<std::string> status;
    std::optional<std::string> type;
    std::optional<std::string> ident;
    std::optional<std::string> source;
};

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
    // An analytics event with every field the analytics manager takes.
    virtual void recordAnalyticsEventFields(
        const std::string& category, const std::string& action, const QVAnalyticsEventFields& fields)
    {
        (void)category;
        (void)action;
        (void)fields;
    }
};
