#pragma once

// The social code against the running local server: a logged-in player with a new
// saved game in use, the real rewards, the game's message types registered with the
// inbox, a device identity written for the test, and what the model records for
// analytics kept.

#include "base/network/ServerConnectionFixture.h"
#include "game/model/saved/ModelTestFixture.h"

#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVPlayerSocial.h"
#include "game/social/messages/QVMessage.h"
#include "game/store/services/QVStoreRewardServices.h"
#include "platform/foundation/FileUtil.h"
#include "platform/services/LocalPlayer.h"
#include "platform/services/StandInFiles.h"
#include "platform/ui/AlertView.h"

#include <filesystem>
#include <string>
#include <vector>

namespace social_test {

using namespace network_test;

class SocialServerFixture : public ServerConnectionFixture {
protected:
    // The server trusts this device's identity service, so the player can link its login.
    SocialServerFixture()
        : ServerConnectionFixture(GameServerProcess::Options { .deviceIdentityKey = true })
    {
    }

    void SetUp() override
    {
        ServerConnectionFixture::SetUp();
        ModelWorld::setUp();
        ModelWorld::loadStandardDefinitions();
        QVStoreRewardServices::registerServices();
        ModelWorld::loadDefinitions(R"([
          {"def_type": "LRewardDefaultDef", "def_identifier": "default", "fallback_reward_def": "reward_fallback"},
          {"def_type": "LRewardDef", "def_identifier": "reward_fallback", "xp": {"value": 1}},
          {"def_type": "LRewardDef", "def_identifier": "reward_promo", "soft_currency": {"value": 40}},
          {"def_type": "LRewardDef", "def_identifier": "reward_gift", "soft_currency": {"value": 50}},
          {"def_type": "GiftingDefaultDef", "def_identifier": "default", "max_gifts_to_grant": 3,
           "gift_recharge_time": 86400, "gift_reward_def_id": "reward_gift",
           "max_received_gifts_to_apply_per_session": 5}
        ])");
        platform::Services::set<QVModelAnalyticsServices>(makeRef<RecordingModelAnalytics>(
            [this](const std::string& category, const std::string& action, const std::optional<std::string>& name,
                const std::optional<std::string>& value) {
                analytics.push_back(category + "/" + action + "/" + name.value_or("-") + "/" + value.value_or("-"));
            }));
        platform::AlertView::reset();
        ASSERT_EQ(login().finishedCalls, 1);
        userId = QVUserConnection::instance()->userId();
        game = QVSaveGame::createDefaultSaveGameForPlayer(userId);
        QVSaveGame::setLocalSaveGame(game);
        game->didDeserialize(1);
        inbox = LMessageCenter::defaultCenter();
        QVMessage::registerQVMessages();
    }

    void TearDown() override
    {
        platform::AlertView::reset();
        ModelWorld::reset();
        ModelWorld::removeSaveFile();
        ServerConnectionFixture::TearDown();
    }

    // The device's identity stand-in with this player and friends, signed in.
    Ref<platform::LocalPlayer> signIn(const std::string& playerId, const std::vector<std::string>& friends)
    {
        platform::Value list = platform::Value::array();
        for (const std::string& id : friends)
            list.append(platform::Value::dictionary({ { "playerID", id }, { "alias", "Friend " + id } }));
        platform::Value identity = platform::Value::dictionary(
            { { "playerID", playerId }, { "alias", "Player " + playerId }, { "friends", list } });
        std::filesystem::path path = platform::standin::devicePath("identity.json");
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(platform::writeFileAtomically(path, std::string_view(platform::toJSON(identity))).hasValue());
        Ref<platform::LocalPlayer> player = makeRef<platform::LocalPlayer>();
        platform::Services::set<platform::LocalPlayer>(player);
        bool done = false;
        player->authenticate([&done](const platform::Error*) { done = true; });
        EXPECT_TRUE(runUntil([&done] { return done; }));
        return player;
    }

    int64_t inject(const std::string& type, int64_t fromUserId, const platform::Value& body)
    {
        platform::Value message = platform::Value::dictionary({ { "toUserId", userId }, { "fromUserId", fromUserId },
            { "messageType", type }, { "body", platform::toJSON(body) } });
        return control("POST", "messages", platform::toJSON(message))["id"].longLongValue();
    }

    // Messages are returned once their second has passed on the server's clock.
    void advanceServerClock(int64_t seconds)
    {
        clockOffset += seconds;
        control("POST", "clock", platform::stringWithFormat("{\"offsetSeconds\": %lld}", (long long)clockOffset));
    }

    // One poll, and the deletion batch that delivers what it brought.
    void pollAndDeliver()
    {
        advanceServerClock(2);
        inbox->pollForMessages();
        ASSERT_TRUE(runUntil([this] { return !inbox->pollPending(); }));
        size_t payloads = 0;
        for (const Ref<LMessage>& message : inbox->incomingMessages())
            payloads += dynamicRefCast<LPayloadMessage>(message) ? 1 : 0;
        ASSERT_TRUE(runUntil([&] { return inbox->pendingDeletedMessages().size() >= payloads; }, 5));
        inbox->deletePendingMessages();
        ASSERT_TRUE(runUntil([this] { return !inbox->deletePending(); }));
    }

    // A new process: the inbox forgets everything and polls from the start.
    void restartInbox()
    {
        inbox->reset();
        QVMessage::registerQVMessages();
    }

    QVPlayerModel& player() { return *game->player(); }
    QVPlayerGiftTracker& tracker() { return *player().social()->giftTracker(); }

    int64_t userId = 0;
    int64_t clockOffset = 0;
    Ref<QVSaveGame> game;
    Ref<LMessageCenter> inbox;
    std::vector<std::string> analytics;
};

} // namespace social_test
