#include "app/QVAppDelegate.h"
#include "app/QVLoadingViewController.h"
#include "app/QVShellServices.h"

#include "base/network/LNetworkFault.h"
#include "base/network/QVSplitTestKeyServices.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "platform/foundation/Services.h"
#include "platform/services/DeviceQueue.h"
#include "platform/ui/AlertView.h"
#include "screens/town/QVTownServices.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <typeinfo>
#include <vector>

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

// The shell fills the town's sharing hook (a pet's arrival goes to the root controller's
// tweet sheet) in place of the hook that offers nothing.
TEST(App_QVAppDelegate, TheShellFillsTheTownsSharingHook)
{
    Ref<QVTownShareServices> unfilled = platform::Services::get<QVTownShareServices>();
    QVTownShareServices& before = *unfilled;
    EXPECT_EQ(typeid(before), typeid(QVTownShareServices));
    QVShellServices::registerServices(*QVAppDelegate::theAppDelegate());
    Ref<QVTownShareServices> share = platform::Services::get<QVTownShareServices>();
    QVTownShareServices& filled = *share;
    EXPECT_NE(typeid(filled), typeid(QVTownShareServices));
    share->displayTwitterUIWithText_image_reason("text", nullptr, "pet_arrival"); // no root controller yet: nothing
}

// The login answer's split-test key reaches the string table once the shell has filled the
// network's seam (before, the game ignored it: only a test filled the seam).
TEST(App_QVAppDelegate, TheShellAppliesTheLoginsSplitTestKeyToTheStrings)
{
    QVShellServices::registerServices(*QVAppDelegate::theAppDelegate());
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    strings->setStrings(platform::Value::dictionary({ { "Hello", "Hello" }, { "Hello.welcome.b", "Hi there" } }));
    platform::Services::get<QVSplitTestKeyServices>()->setKeySuffixForTest_group("welcome", "b");
    EXPECT_EQ(strings->stringForKey("Hello"), "Hi there");
    platform::Services::get<QVSplitTestKeyServices>()->setKeySuffixForTest_group(std::nullopt, std::nullopt);
    EXPECT_EQ(strings->stringForKey("Hello"), "Hello");
}

// The upgrade alert's button opens the page the fault names: a web page only. Any other
// scheme (the device's own, a script, a file, the game's links) is outside input that must
// not open anything; nothing is opened and the player stays on the alert.
TEST(App_QVAppDelegate, TheUpgradeButtonOpensOnlyAWebPage)
{
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        { "https://quillvale.example/upgrade", true },
        { "http://quillvale.example/upgrade", true },
        { "itms-apps://itunes.example/app/1", false },
        { "javascript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "quillvale://store/currency", false },
        { "", false },
    };
    QVErrorHandlerUpgradeDelegate* upgrade = QVErrorHandlerUpgradeDelegate::sharedDelegate();
    auto alert = makeRef<platform::AlertView>();
    for (const Case& c : cases) {
        const std::string json = std::string(R"({"errorCode": "UPGRADE_REQUIRED", "url": ")") + c.url + "\"}";
        upgrade->setUpgradeURL(
            LNetworkFault::faultFromJSONData(std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()))
                ->URL());
        // The record is bounded and may drop its oldest lines between two reads: count this
        // case's opens over the whole record rather than reading past an index.
        const auto opensOf = [&](const std::string& url) {
            int count = 0;
            for (const platform::Value& line : platform::DeviceQueue::readRecord())
                count += line["service"].stringValue() == "url" && line["call"].stringValue() == "open"
                    && line["url"].stringValue() == url;
            return count;
        };
        const int before = opensOf(c.url);
        upgrade->alertView_clickedButtonAtIndex(*alert, 0);
        const bool opened = opensOf(c.url) > before;
        EXPECT_EQ(opened, c.opened) << c.url;
    }
    upgrade->setUpgradeURL({});
}
