/*
 * Keeps one analytics hook and one purchase hook in file-level variables and passes each report on
 * within the caller's own call. Setting a hook replaces the one before it.
 */
#include "model/saved/QVModelServices.h"

namespace {
// Installed and used on the main thread.
QVModelServices::AnalyticsRecorder g_analytics;
QVModelServices::PurchaseReporter g_purchases;
} // namespace

void QVModelServices::setAnalyticsRecorder(AnalyticsRecorder recorder)
{
    g_analytics = std::move(recorder);
}

void QVModelServices::setPurchaseReporter(PurchaseReporter reporter)
{
    g_purchases = std::move(reporter);
}

void QVModelServices::recordAnalyticsEvent(const std::string& category, const std::string& action,
    const std::optional<std::string>& name, const std::optional<std::string>& value)
{
    // Calling an empty std::function throws std::bad_function_call, so this test lets a report
    // pass without a hook.
    if (g_analytics)
        g_analytics(category, action, name, value);
}

void QVModelServices::reportPurchase(const std::string& playerId, double price, const std::string& currency)
{
    if (g_purchases)
        g_purchases(playerId, price, currency);
}

void QVModelServices::reset()
{
    g_analytics = nullptr;
    g_purchases = nullptr;
}
