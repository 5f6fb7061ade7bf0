// What the town's start-up popups learn from the social code: every direct message of
// the definitions with its window and condition, and whether friends' gifts wait.

#include "game/model/saved/ModelTestFixture.h"

#include "base/network/LMessage.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVPlayerSocial.h"
#include "screens/panels/social/QVSocialStartupPopupServices.h"

#include <algorithm>

namespace {

// Feeds JSON definitions to the model and reads them back through QVSocialStartupPopupServices,
// which is built without arguments and so draws on the shared model state. The first test needs
// definitions alone. The second also needs a local save game, because the pending gift sits in the
// tracker of that game's player.
class Social_StartupPopups : public ModelTestFixture { };

} // namespace

TEST_F(Social_StartupPopups, EveryDirectMessageIsOfferedWithItsWindowAndCondition)
{
    loadDefinitions(R"([
      {"def_type": "LDirectMessageDef", "def_identifier": "dm_a", "enabled": true,
       "start_date": "03-01-2026 UTC", "visibility_expression": "level >= 2"},
      {"def_type": "LDirectMessageDef", "def_identifier": "dm_b", "expiration_date": "not a date"}
    ])");
    std::vector<QVDirectMessageInfo> messages = QVSocialStartupPopupServices().directMessages();
    ASSERT_EQ(messages.size(), 2u);
    // The order of the returned list is not part of what is tested, so sorting by identifier makes
    // index 0 dm_a and index 1 dm_b.
    std::sort(
        messages.begin(), messages.end(), [](const auto& x, const auto& y) { return x.identifier < y.identifier; });
    EXPECT_EQ(messages[0].identifier, "dm_a");
    EXPECT_TRUE(messages[0].enabled);
    ASSERT_TRUE(messages[0].startDate);
    // The month comes first in the date text: 03-01-2026 is 1 March 2026, midnight UTC, which
    // gives 1772323200.
    EXPECT_EQ(messages[0].startDate->secondsSince1970, 1772323200);
    EXPECT_FALSE(messages[0].expirationDate);
    EXPECT_EQ(messages[0].visibilityExpression, "level >= 2");
    // dm_b has no "enabled" key and so reads as disabled, yet it is still in the list.
    EXPECT_FALSE(messages[1].enabled);
    EXPECT_FALSE(messages[1].expirationDate) << "a date that does not parse is no date";
}

TEST_F(Social_StartupPopups, GiftsWaitWhileTheTrackerKeepsFriendGifts)
{
    loadStandardDefinitions();
    loadDefinitions(R"([{"def_type": "GiftingDefaultDef", "def_identifier": "default",
        "max_received_gifts_to_apply_per_session": 5}])");
    // One services object is asked in all three states, so its answer has to follow the current
    // game.
    QVSocialStartupPopupServices popups;
    EXPECT_FALSE(popups.hasGiftsToApply()) << "no player";
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
    QVSaveGame::setLocalSaveGame(game);
    EXPECT_FALSE(popups.hasGiftsToApply());
    Ref<LMessage> gift = makeRef<LMessage>();
    gift->initWithDict(platform::Value::dictionary({ { "id", 5001 }, { "fromUserId", 77 }, { "toUserId", 42 },
        { "messageType", "GrantFriendGift" }, { "body", R"({"als":"Mira","uid":77,"rwd":"reward_gift"})" } }));
    // The gift goes straight into the tracker, with no message fetched from a server.
    game->player()->social()->giftTracker()->cachePendingGift(*gift);
    EXPECT_TRUE(popups.hasGiftsToApply());
}
