/*
 * Hands what the server connection reports to the shared analytics manager, which it looks up on
 * each call instead of keeping a reference. QVAnalyticsManager::registerServices installs it, so
 * the connection needs to know only the QVAnalyticsConnectionServices interface.
 */
#include "game/model/analytics/QVAnalyticsManagerConnection.h"

#include "game/model/analytics/QVAnalyticsManager.h"

void QVAnalyticsManagerConnection::setFromAnalyticsControl(int64_t userId, bool enabled,
    const platform::Value& enabledEvents, const platform::Value& disabledEvents, const platform::Value& realtimeEvents)
{
    Ref<QVAnalyticsManager> manager = QVAnalyticsManager::getInstance();
    manager->setUserId(userId);
    manager->setEnabled(enabled);
    // The three lists arrive as plain Values and are converted before the manager takes them.
    manager->setEnabledEvents(LAnalytics::setFromAnalyticsControlArray(enabledEvents));
    manager->setDisabledEvents(LAnalytics::setFromAnalyticsControlArray(disabledEvents));
    manager->setRealtimeEvents(LAnalytics::setFromAnalyticsControlArray(realtimeEvents));
}

void QVAnalyticsManagerConnection::sendInactiveTimeAnalytic()
{
    QVAnalyticsManager::getInstance()->sendInactiveTimeAnalytic();
}

void QVAnalyticsManagerConnection::addApplicationError_type(const std::string& text, const std::string& type)
{
    QVAnalyticsManager::getInstance()->addApplicationError_type(text, type);
}
