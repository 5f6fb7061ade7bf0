// The game's inbox messages through the local server: grants, offer-wall currency and
// friends' gifts delivered once each, and refused from senders their type does not
// accept.

#include "SocialServerFixture.h"

using namespace social_test;

namespace {

class Social_Messages : public SocialServerFixture { };

} // namespace

TEST_F(Social_Messages, AServerGrantPaysItsRewardOnceEvenAfterARestart)
{
    int64_t soft = player().softCash();
    // Sender 0 is the server. All three grants wait in the inbox before the poll, so the unknown
    // reward in the middle also shows that a bad message does not stop the next one.
    inject("GrantReward", 0, platform::Value::dictionary({ { "rewardDef", "reward_promo" } }));
    inject("GrantReward", 0, platform::Value::dictionary({ { "rewardDef", "no_such_reward" } }));
    inject("GrantReward", 0,
        platform::Value::dictionary({ { "rewardDef", "reward_promo" }, { "alertMsgKey", "promo.thanks" } }));
    pollAndDeliver();
    EXPECT_EQ(player().softCash(), soft + 80) << "two grants of 40; the unknown reward grants nothing";
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u) << "only the grant that asks for one alerts";
    EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->title(), "");

    // Polled again, and by a new process: they were deleted before they paid.
    pollAndDeliver();
    // The poll before this one uses the same inbox object; this one forgets what was handled in
    // memory. Only messages gone from the server keep the balance at 80 more than before.
    restartInbox();
    pollAndDeliver();
    EXPECT_EQ(player().softCash(), soft + 80);
}

TEST_F(Social_Messages, OfferWallCurrencyIsCreditedOnlyFromTheOfferWall)
{
    struct Case {
        const char* what;
        platform::Value body;
        int64_t credited;
        bool alert;
        const char* event; // the analytics line, or none
    };
    // The amount is a Value, so a row can send it as a number or as text. The transaction id is
    // the same in each body, and the second row is still credited: a repeated id does not block a
    // payment here.
    auto body = [](const char* source, const platform::Value& amount) {
        return platform::Value::dictionary({ { "source", source }, { "hardCurrency", amount }, { "title", "Thanks" },
            { "text", "Your gems are here" }, { "sourceTxId", "tx-1" } });
    };
    // An amount of 0 from the right source is still recorded in the analytics, but pays nothing
    // and shows no alert. A wrong or missing source leaves no trace at all.
    for (const Case& row : {
             Case { "the offer wall's code in any case", body("ofw", 25), 25, true, "OfferWall/FreeBucks/tx-1/25" },
             Case { "an amount as text", body("OFW", "7"), 7, true, "OfferWall/FreeBucks/tx-1/7" },
             Case { "nothing earned", body("OFW", 0), 0, false, "OfferWall/FreeBucks/tx-1/0" },
             Case { "another source", body("ELSEWHERE", 25), 0, false, nullptr },
             Case { "no body", platform::Value::dictionary(), 0, false, nullptr },
         }) {
        // Read anew for each row, because the credits add up: the first row's 25 are already in
        // the balance when the second adds its 7.
        int64_t hard = player().hardCash();
        analytics.clear();
        platform::AlertView::reset();
        inject("free_gift", 0, row.body);
        pollAndDeliver();
        EXPECT_EQ(player().hardCash() - hard, row.credited) << row.what;
        EXPECT_EQ(platform::AlertView::visibleAlerts().size(), row.alert ? 1u : 0u) << row.what;
        if (row.alert)
            EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->title(), "Thanks") << row.what;
        std::vector<std::string> expected;
        if (row.event)
            expected.push_back(row.event);
        EXPECT_EQ(analytics, expected) << row.what;
    }
}

TEST_F(Social_Messages, AFriendsGiftWaitsInTheTrackerOnceAndGiftsClaimingAnotherSenderOrRewardAreRefused)
{
    // The body names its sender in "uid", and a gift counts only when that equals the sender the
    // server reports for the message.
    auto gift = [](int64_t uid) {
        return platform::Value::dictionary({ { "als", "Mira" }, { "uid", uid }, { "rwd", "reward_gift" } });
    };
    // The one good gift goes in first. Its id is kept to prove later that this message survived
    // and not one of the refused.
    int64_t accepted = inject("GrantFriendGift", 77, gift(77));
    struct Refused {
        const char* what;
        const char* type;
        int64_t from;
        platform::Value body;
    };
    int64_t soft = player().softCash();
    int64_t hard = player().hardCash();
    // The gift rows differ from the good one in as little as possible. In the rows from the server
    // and from the player, the body agrees with the sender, so only who sent it can be the reason
    // for the refusal.
    for (const Refused& row : {
             Refused { "a gift naming another sender", "GrantFriendGift", 77, gift(78) },
             Refused { "a gift without a sender id", "GrantFriendGift", 77,
                 platform::Value::dictionary({ { "als", "Mira" }, { "rwd", "reward_gift" } }) },
             Refused { "a gift from the server", "GrantFriendGift", 0, gift(0) },
             Refused { "a gift from the player themself", "GrantFriendGift", userId, gift(userId) },
             // Only the gifting tuning's reward is a gift: not another reward, nor an unknown one
             // (which would be looked up as the fallback reward).
             Refused { "a gift of another reward", "GrantFriendGift", 77,
                 platform::Value::dictionary({ { "als", "Mira" }, { "uid", 77 }, { "rwd", "reward_promo" } }) },
             Refused { "a gift of an unknown reward", "GrantFriendGift", 77,
                 platform::Value::dictionary({ { "als", "Mira" }, { "uid", 77 }, { "rwd", "no_such_reward" } }) },
             Refused { "a gift without a reward", "GrantFriendGift", 77,
                 platform::Value::dictionary({ { "als", "Mira" }, { "uid", 77 } }) },
             Refused { "a grant from a player", "GrantReward", 77,
                 platform::Value::dictionary({ { "rewardDef", "reward_promo" } }) },
             Refused { "offer-wall currency from a player", "free_gift", 77,
                 platform::Value::dictionary({ { "source", "OFW" }, { "hardCurrency", 500 } }) },
         })
        inject(row.type, row.from, row.body);
    pollAndDeliver();

    const auto& kept = tracker().receivedGiftsToApply();
    // The map is keyed by message type. One key with one entry means that none of the nine refused
    // messages was kept, under its own type or another.
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(kept.at("GrantFriendGift").size(), 1u);
    EXPECT_EQ(kept.at("GrantFriendGift")[0]->msgId(), accepted);
    EXPECT_EQ(kept.at("GrantFriendGift")[0]->fromUserId(), 77);
    EXPECT_EQ(kept.at("GrantFriendGift")[0]->payload().get("rwd").stringValue(), "reward_gift");
    // Delivery pays nothing, not even for the accepted gift, which waits in the tracker to be
    // applied. The refused grant and the 500 gems leave no trace either.
    EXPECT_EQ(player().softCash(), soft);
    EXPECT_EQ(player().hardCash(), hard);

    // A new process polls from the start: nothing comes back to be kept twice.
    restartInbox();
    pollAndDeliver();
    // The tracker kept its gift through the restart of the inbox, so a second delivery would show
    // up here as 2.
    EXPECT_EQ(tracker().receivedGiftsToApply().at("GrantFriendGift").size(), 1u);
}

TEST_F(Social_Messages, AGiftToSendCarriesTheSignedInAliasTheTuningsRewardAndThePlayersId)
{
    EXPECT_FALSE(QVGrantFriendGiftMessage::buildPayload()) << "no one signed in: no alias";
    signIn("G:1000001", {});
    std::optional<platform::Value> payload = QVGrantFriendGiftMessage::buildPayload();
    ASSERT_TRUE(payload);
    // These are the keys that a receiver checks: the uid is the player's own id, to match the
    // sender, and the reward is the one the gifting tuning allows.
    EXPECT_EQ(*payload,
        platform::Value::dictionary({ { "als", "Player G:1000001" }, { "uid", userId }, { "rwd", "reward_gift" } }));
}
