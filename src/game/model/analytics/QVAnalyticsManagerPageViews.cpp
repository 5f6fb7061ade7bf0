/*
 * Reports page views as "Page"/"View" events, named after the controller.
 */
#include "game/model/analytics/QVAnalyticsManagerPageViews.h"

#include "game/model/analytics/QVAnalyticsManager.h"
#include "platform/foundation/Format.h"

void QVAnalyticsManagerPageViews::pageViewed(const std::string& controllerName, double seconds)
{
    // The seconds are sent as text with six significant digits, so 12.5 becomes "12.5".
    QVAnalyticsManager::getInstance()->addEvent_action_name_value(
        "Page", "View", platform::Value(controllerName), platform::Value(platform::stringWithFormat("%g", seconds)));
}
