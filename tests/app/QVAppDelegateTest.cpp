#include "app/QVAppDelegate.h"

#include "model/analytics/QVAnalyticsManager.h"
#include "network/LNetworkFault.h"

#include <gtest/gtest.h>

namespace {

int launchEventsNamed(const std::string& type)
{
    int count = 0;
    for (const platform::Value& event : QVAnalyticsManager::getInstance()->defaultBatch().events().arrayItems())
        count += event["cat"].stringValue() == "PushNotification" && event["act"].stringValue() == "Launch"
            && event["nme"].stringValue() == type;
    return count;
}

} // namespace

TEST(App_QVAppDelegate, TheLaunchNotificationIsReportedOnceAndTheSharedFieldsHoldWhatTheyAreGiven)
{
    Ref<QVAnalyticsManager> analytics = QVAnalyticsManager::getInstance();
    analytics->setEnabled(true);
    analytics->setMaxPendingEvents(1000);
    Ref<QVAppDelegate> delegate = QVAppDelegate::theAppDelegate();
    delegate->reportLaunchAnalytics(); // none held: nothing
    EXPECT_EQ(launchEventsNamed("gift"), 0);
    delegate->setLaunchNotificationType("gift");
    delegate->reportLaunchAnalytics();
    delegate->reportLaunchAnalytics();
    EXPECT_EQ(launchEventsNamed("gift"), 1);
    EXPECT_FALSE(delegate->launchNotificationType());

    // The compiled-in environment is production: developer options stay hidden.
    EXPECT_FALSE(QVAppDelegate::isRunningQAServer());
    uint32_t before = delegate->activeTaskId();
    delegate->noteApplicationStateChange();
    EXPECT_EQ(delegate->activeTaskId(), before + 1);
    Ref<LNetworkFault> fault = LNetworkFault::faultFromJSONData({});
    delegate->setNetworkFault(fault);
    EXPECT_EQ(delegate->networkFault(), fault);
}
