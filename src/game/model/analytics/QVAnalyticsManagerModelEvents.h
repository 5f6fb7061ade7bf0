#pragma once

// The saved game's analytics events, handed to the game's analytics manager.

#include "game/model/saved/QVModelAnalyticsServices.h"

class QVAnalyticsManagerModelEvents final : public QVModelAnalyticsServices {
public:
    void recordAnalyticsEvent(const std::string& category, const std::string& action,
        const std::optional<std::string>& name, const std::optional<std::string>& value) override;
    void recordAnalyticsEventFields(
        const std::string& category, const std::string& action, const QVAnalyticsEventFields& fields) override;
};
