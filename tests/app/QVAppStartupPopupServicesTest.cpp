// The town's start-up popups learn the re-engagement offers from the notification defaults
// and the time the game was left from the user defaults.

#include "app/QVAppStartupPopupServices.h"

#include "game/model/definitions/LGameDefinition.h"
#include "game/model/saved/QVUserDefaults.h"
#include "game/social/notifications/QVNotificationDefinitions.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Services.h"

#include <gtest/gtest.h>

// An offer's identifier is its position in the list, so two records that differ only in their
// times still get "0" and "1". The services object is taken before any record is loaded and is
// asked again afterwards, which shows that offers are looked up at each call and not captured at
// registration.
TEST(App_StartupPopupServices, TheOffersAreTheEngagementOptionsInOrderAndTheInactiveTimeIsKept)
{
    // Definitions are static state shared by the whole process, so whatever another test loaded
    // must go before the empty case is checked.
    LGameDefinition::clearDefinitions();
    QVNotificationDefinitions::definitionSetup();
    QVAppStartupPopupServices::registerServices();
    Ref<QVStartupPopupServices> services = QVStartupPopupServices::shared();
    EXPECT_TRUE(services->engagementOptions().empty()) << "no notification defaults: no offer";

    platform::Expected<platform::Value> records = platform::parseJSON(R"([
        {"def_type": "NotificationDefaultDef", "def_identifier": "default", "engagement_options": [
          {"seconds": 600, "expiration_seconds": 0, "reward_def": "r", "notification_def": "n"},
          {"seconds": 86400, "expiration_seconds": 3600, "reward_def": "r", "notification_def": "n"}]}])");
    ASSERT_TRUE(records.hasValue());
    LGameDefinition::loadDefinitions(*records);
    std::vector<QVEngagementOption> offers = services->engagementOptions();
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0].identifier, "0");
    EXPECT_EQ(offers[0].engagementSeconds, 600);
    EXPECT_EQ(offers[0].expirationBufferSeconds, 0);
    EXPECT_EQ(offers[1].identifier, "1");
    EXPECT_EQ(offers[1].engagementSeconds, 86400);
    EXPECT_EQ(offers[1].expirationBufferSeconds, 3600);

    // The half second is exact in a double, so the plain equality checks below also prove that
    // fractions survive.
    services->setInactiveTime(1700000123.5);
    services->synchronize();
    EXPECT_EQ(services->inactiveTime(), 1700000123.5);
    // Read past the services object, to show that the time really lands in the user defaults.
    EXPECT_EQ(QVUserDefaults::inactiveTime(), 1700000123.5);
    services->setInactiveTime(0);
    EXPECT_EQ(services->inactiveTime(), 0);
    LGameDefinition::clearDefinitions();
}
