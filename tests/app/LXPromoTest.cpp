/*
 * Checks which addresses a push may open and when, and how the device's push token is stored.
 * Payloads are written as JSON and handed to the promo object or the application delegate. What
 * was opened is then read back from the device queue's record, counting only lines added since the
 * fixture noted its length. While the game runs, an alert stands between the push and the opening;
 * at launch there is none.
 */
#include "app/LXPromo.h"
#include "app/QVAppDelegate.h"

#include "base/core/LKeychainItemWrapper.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/services/DeviceQueue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bundle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Bad JSON marks the test as failed but does not stop it; the caller goes on with a null value.
platform::Value parse(const std::string& json)
{
    platform::Expected<platform::Value> value = platform::parseJSON(json);
    EXPECT_TRUE(value.hasValue()) << json;
    return value.hasValue() ? *value : platform::Value();
}

// The addresses the device was asked to open since the test began.
std::vector<std::string> openedSince(size_t firstLine)
{
    std::vector<std::string> opened;
    std::vector<platform::Value> lines = platform::DeviceQueue::readRecord();
    // Starts at the given line, so addresses opened by earlier tests are left out. Lines from
    // other services are skipped, and the order of opening is kept.
    for (size_t i = firstLine; i < lines.size(); ++i)
        if (lines[i]["service"].stringValue() == "url" && lines[i]["call"].stringValue() == "open")
            opened.push_back(lines[i]["url"].stringValue());
    return opened;
}

class App_LXPromo : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::AlertView::reset();
        // A new device starts its record afresh at its first line.
        platform::DeviceQueue::shared()->record("test", "start");
        // Measured after the marker line is written, so the marker itself falls before the start.
        m_recordStart = platform::DeviceQueue::readRecord().size();
    }
    void TearDown() override { platform::AlertView::reset(); }
    size_t m_recordStart = 0;
};

TEST_F(App_LXPromo, OnlyWebPagesAndTheGamesOwnLinksAreTakenFromAPush)
{
    struct Case {
        const char* payload;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        { R"({"lxp_url": "example.com/sale"})", "http://example.com/sale" },
        { R"({"lxp_url": "https://example.com/a?b=1"})", "https://example.com/a?b=1" },
        { R"({"lxp_url": "HTTP://EXAMPLE.COM"})", "HTTP://EXAMPLE.COM" },
        { R"({"lxp_url": "quillvale://town"})", "quillvale://town" },
        { R"j({"lxp_url": "javascript:alert(1)"})j", "http://javascript:alert(1)" },
        { R"({"lxp_url": "file:///etc/passwd"})", std::nullopt },
        { R"({"lxp_url": "itms-apps://app/1"})", std::nullopt },
        { R"({"lxp_url": "tel://5551234"})", std::nullopt },
        { R"({"lxp_url": "http://example.com/a b"})", std::nullopt },
        { R"({"lxp_url": 42})", std::nullopt },
        { R"({"aps": {"alert": "no redirect"}})", std::nullopt },
        { "null", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LXPromo::redirectUrlFromUserInfo(parse(c.payload)), c.url) << c.payload;
}

TEST_F(App_LXPromo, TheAlertTextComesFromTheAlertStringOrDictionary)
{
    // A plain string becomes the body and gets "View" as its action; a dictionary comes through
    // with its own action. A number or a missing alert gives null, which means there is no text to
    // show.
    EXPECT_EQ(LXPromo::getAlertDict(parse(R"({"aps": {"alert": "Big sale"}})")),
        parse(R"({"body": "Big sale", "action-loc-key": "View"})"));
    EXPECT_EQ(LXPromo::getAlertDict(parse(R"({"aps": {"alert": {"body": "Sale", "action-loc-key": "Go"}}})")),
        parse(R"({"body": "Sale", "action-loc-key": "Go"})"));
    EXPECT_TRUE(LXPromo::getAlertDict(parse(R"({"aps": {"alert": 3}})")).isNull());
    EXPECT_TRUE(LXPromo::getAlertDict(parse(R"({"aps": {}})")).isNull());
}

TEST_F(App_LXPromo, WhileRunningTheRedirectOpensOnlyFromTheAlertsSecondButton)
{
    platform::Application& application = platform::Application::sharedApplication();
    Ref<LXPromo> promo = LXPromo::sharedLXPromo();

    promo->application_didReceiveRemoteNotification(
        application, parse(R"({"lxp_url": "example.com/sale", "aps": {"alert": "Big sale"}})"));
    Ref<platform::AlertView> alert = platform::AlertView::frontAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "Big sale");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Cancel");
    // The push named no action, so the second button carries the default one.
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "View");
    EXPECT_TRUE(openedSince(m_recordStart).empty()) << "nothing opens before the player chooses";
    ASSERT_TRUE(alert->pressButtonWithTitle("View"));
    EXPECT_EQ(openedSince(m_recordStart), std::vector<std::string> { "http://example.com/sale" });
    // Pressing the button clears the kept address, so a later alert cannot open this one again.
    EXPECT_FALSE(LXPromoRedirectDelegate::sharedDelegate()->url()) << "the address is used once";

    promo->application_didReceiveRemoteNotification(
        application, parse(R"({"lxp_url": "https://example.com/b", "aps": {"alert": "Again"}})"));
    ASSERT_TRUE(platform::AlertView::frontAlert());
    ASSERT_TRUE(platform::AlertView::frontAlert()->pressButtonWithTitle("Cancel"));
    // The count is still 1 from the first push, so the second address was not opened.
    EXPECT_EQ(openedSince(m_recordStart).size(), 1u) << "Cancel opens nothing";

    // No alert text, or an address the game does not open: no alert at all.
    for (const char* payload :
        { R"({"lxp_url": "example.com"})", R"({"lxp_url": "file:///etc/passwd", "aps": {"alert": "Open me"}})" }) {
        // Clears the alert left by the previous payload; without this the check below could find
        // the wrong one.
        platform::AlertView::reset();
        promo->application_didReceiveRemoteNotification(application, parse(payload));
        EXPECT_FALSE(platform::AlertView::frontAlert()) << payload;
    }
    EXPECT_EQ(openedSince(m_recordStart).size(), 1u);
}

TEST_F(App_LXPromo, ALaunchingPushOpensItsRedirectAtOnce)
{
    platform::Application& application = platform::Application::sharedApplication();
    // Three launches in a row: one with a web address, one with a scheme that is refused and one
    // with no push. Only the first may leave a line in the record, written without a button being
    // pressed.
    LXPromo::sharedLXPromo()->application_didFinishLaunchingWithOptions(application,
        parse(R"({"UIApplicationLaunchOptionsRemoteNotificationKey": {"lxp_url": "example.com/welcome"}})"));
    LXPromo::sharedLXPromo()->application_didFinishLaunchingWithOptions(
        application, parse(R"({"UIApplicationLaunchOptionsRemoteNotificationKey": {"lxp_url": "sms://5551234"}})"));
    LXPromo::sharedLXPromo()->application_didFinishLaunchingWithOptions(application, parse("{}"));
    EXPECT_EQ(openedSince(m_recordStart), std::vector<std::string> { "http://example.com/welcome" });
    EXPECT_FALSE(platform::AlertView::frontAlert());
}

TEST(App_APNS, TheTokenIsKeptAsUpperCaseHexAndTheSameTokenWritesNothing)
{
    Ref<QVAppDelegate> delegate = QVAppDelegate::theAppDelegate();
    // The stored token outlives a single test, so it is cleared here and again at the end; the
    // first check needs a device with no token.
    QVAppDelegate::apnsKeychainItemWrapper()->resetKeychainItem();
    EXPECT_FALSE(QVAppDelegate::apnsToken());
    EXPECT_EQ(QVAppDelegate::apnsAppKey(), platform::Bundle::executableName());

    // Each byte gives exactly two digits, so 0x0A becomes "0A" and 0x00 becomes "00". Dropping the
    // leading zeros would shorten the token and change it.
    delegate->application_didRegisterForRemoteNotificationsWithDeviceToken({ 0x0A, 0xBC, 0x00, 0xFF });
    EXPECT_EQ(QVAppDelegate::apnsToken(), "0ABC00FF");
    EXPECT_EQ(QVAppDelegate::apnsDict(), parse(R"({"apnsToken": "0ABC00FF"})"));
    // The result tells whether the token changed: false for the one already kept, true for "11",
    // which replaces it.
    EXPECT_FALSE(QVAppDelegate::updateAPNSToken("0ABC00FF")) << "the same token";
    EXPECT_TRUE(QVAppDelegate::updateAPNSToken("11"));

    delegate->application_didFailToRegisterForRemoteNotificationsWithError(platform::Error("test", 3));
    EXPECT_EQ(QVAppDelegate::apnsToken(), "") << "a failed registration keeps an empty token";
    QVAppDelegate::apnsKeychainItemWrapper()->resetKeychainItem();
}

} // namespace
