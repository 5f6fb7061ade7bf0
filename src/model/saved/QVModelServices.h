#pragma once

// What the saved game and its models report to services that sit elsewhere in the
// game: analytics events (the game's analytics manager), the first purchase (the
// install-tracking service) and the application's background time. Each is a hook
// the application installs at start-up; without one the report goes nowhere.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QVModelServices {
public:
    QVModelServices() = delete;

    // An analytics event: category, action, name (none allowed) and value.
    using AnalyticsRecorder = std::function<void(const std::string& category, const std::string& action,
        const std::optional<std::string>& name, const std::optional<std::string>& value)>;
    // The first purchase: player id as text, price and currency code.
    using PurchaseReporter
        = std::function<void(const std::string& playerId, double price, const std::string& currency)>;

    static void setAnalyticsRecorder(AnalyticsRecorder recorder);
    static void setPurchaseReporter(PurchaseReporter reporter);

    static void recordAnalyticsEvent(const std::string& category, const std::string& action,
        const std::optional<std::string>& name, const std::optional<std::string>& value);
    static void reportPurchase(const std::string& playerId, double price, const std::string& currency);

    // Tests and the data reset: no hooks.
    static void reset();
};
