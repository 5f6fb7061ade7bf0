// The player's social state as saved: its record, the sent-gift slots and their expiry
// on the synchronised clock, and the received gifts kept until applied, once each.

#include "ModelTestFixture.h"

#include "base/core/LPersistableObjectArchiver.h"
#include "base/core/LPersistableObjectLoader.h"
#include "base/network/LMessage.h"
#include "base/network/LNetworkRequests.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVPlayerSocial.h"

#include <vector>

namespace {

// The record as the game writes it (and as earlier games wrote it).
constexpr const char* kSocialRecord = R"({
  "__class__": "QVPlayerSocial", "__version__": 3,
  "frnd": {"__class__": "QVFriendsList", "__version__": 3, "uidmap": {"0": {"G:1000002": 77, "G:1000003": 78}}},
  "trck": {"__class__": "QVPlayerGiftTracker", "__version__": 3,
    "grnt": [{"__class__": "QVPlayerGiftRecord", "__version__": 3, "rcpt": 77, "time": 1700000000.5}],
    "rciv": {"GrantFriendGift": [{"__class__": "QVCachedMessage", "__version__": 3, "type": "GrantFriendGift",
      "pyld": {"als": "Tansy", "uid": 77, "rwd": "reward_gift"}, "id": 5001, "to": 42, "from": 77}]}},
  "link": {"0": ["G:1000001"]},
  "laterKey": {"kept": true}
})";

// Returns null when loading fails, after recording the failure, so callers assert on the result
// before they use it.
Ref<QVPlayerSocial> loadSocial(const platform::Value& record)
{
    platform::Expected<platform::Value> loaded = LPersistableObjectLoader::load(record);
    EXPECT_TRUE(loaded.hasValue());
    return loaded ? loaded->objectAs<QVPlayerSocial>() : nullptr;
}

// A text that doesn't parse fails the test and gives an empty value, so the caller goes on without
// reading a missing result.
platform::Value parsed(const char* text)
{
    platform::Expected<platform::Value> value = platform::parseJSON(text);
    EXPECT_TRUE(value.hasValue()) << text;
    return value ? *value : platform::Value();
}

// Builds a message as it arrives, with its body as JSON text. The saved form differs: there the
// payload is a dictionary under "pyld".
Ref<LMessage> giftMessage(int64_t id, int64_t from)
{
    Ref<LMessage> message = makeRef<LMessage>();
    message->initWithDict(platform::Value::dictionary(
        { { "id", id }, { "fromUserId", from }, { "toUserId", 42 }, { "messageType", "GrantFriendGift" },
            { "body",
                platform::stringWithFormat(R"({"als":"Friend","uid":%lld,"rwd":"reward_gift"})", (long long)from) } }));
    return message;
}

// Keeps the order of the messages, so comparing the ids checks which gifts are there and also that
// the oldest come first.
std::vector<int64_t> idsOf(const std::vector<Ref<QVCachedMessage>>& messages)
{
    std::vector<int64_t> ids;
    for (const Ref<QVCachedMessage>& message : messages)
        ids.push_back(message->msgId());
    return ids;
}

// Sets up a new game for player 42 with small gift limits, so that slots, recharge and batches can
// be followed with a few gifts and short times.
class Model_Social : public ModelTestFixture {
protected:
    Model_Social()
    {
        loadStandardDefinitions();
        // Three slots, each held for 100 seconds, and at most two received gifts handed out at a
        // time. The numbers in the tests below follow from these.
        loadDefinitions(R"([{"def_type": "GiftingDefaultDef", "def_identifier": "default", "max_gifts_to_grant": 3,
            "gift_recharge_time": 100, "gift_reward_def_id": "reward_gift",
            "max_received_gifts_to_apply_per_session": 2, "gift_badge_alert_cooldown_time": 60}])");
        // A fixed start time, set before the game is created, so that every time the game records
        // is counted from a known point.
        m_clock.setWallTime(1700000000);
        game = QVSaveGame::createDefaultSaveGameForPlayer(42);
        QVSaveGame::setLocalSaveGame(game);
        // What finalising a new game ends with: the tracker starts ticking.
        game->didDeserialize(1);
        tracker = game->player()->social()->giftTracker();
    }

    Ref<QVSaveGame> game;
    Ref<QVPlayerGiftTracker> tracker;
};

} // namespace

TEST_F(Model_Social, TheSavedRecordLoadsWholeAndIsWrittenBackUnchanged)
{
    platform::Value record = parsed(kSocialRecord);
    Ref<QVPlayerSocial> social = loadSocial(record);
    ASSERT_TRUE(social);
    EXPECT_EQ(social->friendsList()->lorvexUserIdForGameCenterUserId("G:1000002"), 77);
    // An id that is not in the map gives 0 rather than an error.
    EXPECT_EQ(social->friendsList()->lorvexUserIdForGameCenterUserId("G:1000009"), 0);
    EXPECT_EQ(social->friendsList()->allFriendUserIds(), (std::set<int64_t> { 77, 78 }));
    EXPECT_TRUE(social->friendsList()->cachedGKPlayers().empty());
    ASSERT_EQ(social->giftTracker()->grantedGifts().size(), 1u);
    EXPECT_EQ(social->giftTracker()->grantedGifts()[0]->recipientLorvexId(), 77);
    EXPECT_EQ(social->giftTracker()->grantedGifts()[0]->giftGrantTimeStamp(), 1700000000.5);
    const Ref<QVCachedMessage>& gift = social->giftTracker()->receivedGiftsToApply().at("GrantFriendGift").at(0);
    EXPECT_EQ(gift->msgId(), 5001);
    EXPECT_EQ(gift->fromUserId(), 77);
    EXPECT_EQ(gift->toUserId(), 42);
    EXPECT_EQ(gift->payload().get("als").stringValue(), "Tansy");
    EXPECT_EQ(social->linkedUserIdsForLoginIdType(LLoginIDTypeGCR), (std::vector<std::string> { "G:1000001" }));

    // Compares the whole record, so "laterKey", which none of the checks above read, has to be
    // written back as well.
    EXPECT_EQ(LPersistableObjectArchiver::persist(platform::Value(social)), record);
}

TEST_F(Model_Social, ARecordWithoutFriendsOrGiftsGetsEmptyOnesAndKeepsWhatElseItHeld)
{
    // What a game saved before friends and gifts were kept holds.
    Ref<QVPlayerSocial> social
        = loadSocial(parsed(R"({"__class__": "QVPlayerSocial", "__version__": 3, "laterKey": 7})"));
    // The two parts asserted next are absent from the record, so they must have been created while
    // loading.
    ASSERT_TRUE(social);
    ASSERT_TRUE(social->friendsList());
    ASSERT_TRUE(social->giftTracker());
    EXPECT_TRUE(social->friendsList()->allFriendUserIds().empty());
    EXPECT_TRUE(social->giftTracker()->grantedGifts().empty());
    platform::Value written = LPersistableObjectArchiver::persist(platform::Value(social));
    EXPECT_EQ(written.get("laterKey").intValue(), 7);
    EXPECT_EQ(written.get("frnd").get("__class__").stringValue(), "QVFriendsList");
    EXPECT_EQ(written.get("trck").get("__class__").stringValue(), "QVPlayerGiftTracker");
    // An absent "link" is written as an empty dictionary, so the saved record has the key from
    // then on.
    EXPECT_EQ(written.get("link"), platform::Value::dictionary());
}

TEST_F(Model_Social, SentGiftsHoldTheirSlotsUntilTheRechargeTimeHasPassedExactly)
{
    // Cleared first, so that the dirty state checked below can only come from the recorded gift.
    game->markClean();
    tracker->recordGiftEvent(77);
    EXPECT_TRUE(game->player()->isDirty()) << "the player holds the tracker: it is saved";
    m_clock.advance(10);
    tracker->recordGiftEvent(78);
    // Three slots less the two records. As long as one is free there is nothing to wait for, and
    // the time until the next one is -1.
    EXPECT_EQ(tracker->numAvailableGifts(), 1);
    EXPECT_TRUE(tracker->canGiveGift());
    EXPECT_EQ(tracker->timeUntilNextAvailableGift(), -1);
    m_clock.advance(10);
    tracker->recordGiftEvent(79);
    EXPECT_EQ(tracker->numAvailableGifts(), 0);
    EXPECT_FALSE(tracker->canGiveGift());
    EXPECT_TRUE(tracker->hasGivenGiftToFriend(78));
    EXPECT_FALSE(tracker->hasGivenGiftToFriend(80));
    // Gifts were sent at 0, 10 and 20 seconds. At 20 the first has 100 - 20 = 80 seconds left, and
    // it is the first to free a slot.
    EXPECT_DOUBLE_EQ(tracker->timeUntilNextAvailableGift(), 80) << "the oldest record's time left";

    // At exactly 0 left the record counts as expired; the next tick drops it.
    LGameTimer::sharedTimer()->startTimer();
    // Brings the time to 99.5 seconds, half a second before the first record is due, so the ticks
    // so far must leave all three.
    runFor(79.5);
    EXPECT_EQ(tracker->grantedGifts().size(), 3u);
    // Moves the clock to 100 seconds without a tick. That shows the record as expired while it is
    // still in the list, two states that a tick would merge.
    m_clock.advance(0.5);
    ASSERT_EQ(tracker->giftRecordForLorvexUserId(77)->timeUntilExpiration(), 0);
    EXPECT_TRUE(tracker->giftRecordForLorvexUserId(77)->isExpired());
    runFor(1.0);
    EXPECT_FALSE(tracker->hasGivenGiftToFriend(77));
    // At 101 seconds only the first record is gone; the one sent at 10 seconds holds its slot
    // until 110. Three slots less two records leave one.
    EXPECT_EQ(tracker->numAvailableGifts(), 1);

    // A send that failed gives its slot back; a lowered tuning can leave fewer than none.
    tracker->removeGiftEvent(78);
    // Only the gift sent to 79 is left, so 3 - 1 = 2.
    EXPECT_EQ(tracker->numAvailableGifts(), 2);
    // The old definitions go first, so that the new default replaces them. The tracker is not
    // told, yet its next answer follows the new limit, so it looks the limit up when asked.
    LGameDefinition::clearDefinitions();
    loadDefinitions(R"([{"def_type": "GiftingDefaultDef", "def_identifier": "default", "max_gifts_to_grant": 0,
        "gift_recharge_time": 100}])");
    // No slots and one record still held: 0 - 1 = -1. The count is not cut off at zero.
    EXPECT_EQ(tracker->numAvailableGifts(), -1);
    tracker->debugResetGiftCount();
    EXPECT_EQ(tracker->numAvailableGifts(), 0);
    // There is no free slot here either, but with no record left nothing will expire, and that too
    // is reported as -1.
    EXPECT_EQ(tracker->timeUntilNextAvailableGift(), -1);
}

TEST_F(Model_Social, ReceivedGiftsAreAppliedOldestFirstAFewAtATimeAndEachOnlyOnceAcrossARestart)
{
    // The senders follow from the ids: 5001 comes from 71 and 5005 from 75. The repeat below
    // therefore matches the first 5002 in its sender too.
    for (int64_t id = 5001; id <= 5005; ++id)
        tracker->cachePendingGift(*giftMessage(id, 70 + id % 10));
    // The same message again (a repeated delivery) is not kept twice.
    tracker->cachePendingGift(*giftMessage(5002, 72));
    EXPECT_EQ(tracker->receivedGiftsToApply().at("GrantFriendGift").size(), 5u);
    // Five gifts are kept, but the count is capped at the two that one batch may hold.
    EXPECT_EQ(tracker->numCachedGiftsToApply("GrantFriendGift"), 2);
    EXPECT_EQ(tracker->numCachedGiftsToApply("Other"), 0);
    EXPECT_TRUE(tracker->getGiftsToApply("Other").empty());
    // Asking for the gifts does not remove them; they stay in the list until the tracker is told
    // that they were applied.
    std::vector<Ref<QVCachedMessage>> first = tracker->getGiftsToApply("GrantFriendGift");
    EXPECT_EQ(idsOf(first), (std::vector<int64_t> { 5001, 5002 }));
    EXPECT_EQ(first[1]->payload().get("uid").longLongValue(), 72);

    // The game stops before these are applied: after the restart the same five wait.
    platform::Value saved = game->archive();
    platform::Expected<platform::Value> loaded = LPersistableObjectLoader::load(saved);
    ASSERT_TRUE(loaded.hasValue());
    Ref<QVSaveGame> restarted = loaded->objectAs<QVSaveGame>();
    ASSERT_TRUE(restarted);
    // The restarted game has to be the local one before the tracker is looked up, because
    // giftTracker() takes no argument and finds it through the game in use.
    QVSaveGame::setLocalSaveGame(restarted);
    restarted->finalizeSaveGame(false);
    Ref<QVPlayerGiftTracker> after = QVPlayerGiftTracker::giftTracker();
    ASSERT_TRUE(after);
    // Makes sure the checks below look at the loaded tracker and not at the one from before the
    // restart.
    ASSERT_NE(after, tracker);
    EXPECT_EQ(after->receivedGiftsToApply().at("GrantFriendGift").size(), 5u);

    std::vector<Ref<QVCachedMessage>> applying = after->getGiftsToApply("GrantFriendGift");
    after->informGrantedGiftsOfType_gifts("GrantFriendGift", applying);
    // Telling the tracker removes 5001 and 5002, and the next call moves on to the following two.
    // The limit of two applies to each batch, not to the total.
    EXPECT_EQ(idsOf(after->getGiftsToApply("GrantFriendGift")), (std::vector<int64_t> { 5003, 5004 }));
    // Telling it again changes nothing more.
    after->informGrantedGiftsOfType_gifts("GrantFriendGift", applying);
    // Five less the two applied. The second call names gifts that are no longer there and must not
    // take others in their place.
    EXPECT_EQ(after->receivedGiftsToApply().at("GrantFriendGift").size(), 3u);

    // Saved and loaded again, the applied ones are gone for good.
    platform::Expected<platform::Value> again = LPersistableObjectLoader::load(restarted->archive());
    // Loads what the restarted game saves, to show that the removal reached the saved data and not
    // just the list in memory.
    ASSERT_TRUE(again.hasValue());
    std::vector<Ref<QVCachedMessage>> left
        = again->objectAs<QVSaveGame>()->player()->social()->giftTracker()->receivedGiftsToApply().at(
            "GrantFriendGift");
    EXPECT_EQ(idsOf(left), (std::vector<int64_t> { 5003, 5004, 5005 }));
}

// A flood of gifts from many accounts: the game keeps the oldest hundred, each friend's
// alias cut to a name's length, and a saved game that held thousands (written before these
// bounds) keeps only as much when loaded, so the server takes it again.
TEST_F(Model_Social, AFloodOfReceivedGiftsKeepsTheOldestHundredWithShortAliases)
{
    // Two bytes for the first letter and 3000 more, far beyond the limit. The length counts in
    // bytes, not in characters.
    const std::string longAlias = "Ä" + std::string(3000, 'x');
    // The body is produced by toJSON rather than by a format string, so the long alias is encoded
    // properly whatever it holds.
    auto floodGift = [&](int64_t id) {
        Ref<LMessage> message = makeRef<LMessage>();
        message->initWithDict(platform::Value::dictionary(
            { { "id", id }, { "fromUserId", 70 }, { "toUserId", 42 }, { "messageType", "GrantFriendGift" },
                { "body",
                    platform::toJSON(platform::Value::dictionary(
                        { { "als", longAlias }, { "uid", 70 }, { "rwd", "reward_gift" } })) } }));
        return message;
    };
    for (int64_t id = 1; id <= 150; ++id)
        tracker->cachePendingGift(*floodGift(id));
    const std::vector<Ref<QVCachedMessage>>& kept = tracker->receivedGiftsToApply().at("GrantFriendGift");
    // 150 gifts were offered, so the last 50 must have been turned away.
    ASSERT_EQ(kept.size(), QVPlayerGiftTracker::kMaxKeptGiftsPerType);
    EXPECT_EQ(kept.front()->msgId(), 1);
    // With the list full, newer gifts are refused instead of pushing out older ones: ids 1 to 100
    // stay and 101 to 150 are not taken.
    EXPECT_EQ(kept.back()->msgId(), 100);
    const std::string alias = kept.front()->payload().get("als").stringValue();
    EXPECT_EQ(alias, longAlias.substr(0, QVCachedMessage::kMaxAliasBytes));
    // The bound on the list and the bound on the alias are both needed: a hundred gifts with 3 KB
    // aliases would come to about 300 KB.
    EXPECT_LT(platform::toJSON(game->archive()).size(), size_t(64) * 1024);

    // A record written before: four thousand gifts with 3 KB aliases.
    platform::Value record = parsed(kSocialRecord);
    // About 12 MB of aliases, put straight into the saved form, so the bounds have to hold in
    // loading as well and not just where new messages are cached.
    platform::Value flood = platform::Value::array();
    for (int64_t id = 1; id <= 4000; ++id)
        flood.append(platform::Value::dictionary(
            { { "__class__", "QVCachedMessage" }, { "__version__", 3 }, { "type", "GrantFriendGift" },
                { "pyld",
                    platform::Value::dictionary(
                        { { "als", "Ü" + std::string(3000, 'y') }, { "uid", 77 }, { "rwd", "reward_gift" } }) },
                { "id", id }, { "to", 42 }, { "from", 77 } }));
    // The tracker's record is taken out, changed and stored again, so that the rest of the sample
    // record stays as it was.
    platform::Value trackerRecord = record["trck"];
    trackerRecord.set("rciv", platform::Value::dictionary({ { "GrantFriendGift", flood } }));
    record.set("trck", trackerRecord);
    Ref<QVPlayerSocial> loaded = loadSocial(record);
    ASSERT_TRUE(loaded);
    const std::vector<Ref<QVCachedMessage>>& left = loaded->giftTracker()->receivedGiftsToApply().at("GrantFriendGift");
    // Loading keeps the same hundred that caching would: the first in the list, from id 1 on.
    ASSERT_EQ(left.size(), QVPlayerGiftTracker::kMaxKeptGiftsPerType);
    EXPECT_EQ(left.front()->msgId(), 1);
    // "Ü" is two bytes: the cut keeps whole characters.
    EXPECT_EQ(left.front()->payload().get("als").stringValue(), "Ü" + std::string(62, 'y'));
    // Measures the record as it would be written again, so an oversized save shrinks for good the
    // next time it is saved.
    EXPECT_LT(LPersistableObjectArchiver::persistJSON(platform::Value(loaded)).size(), size_t(64) * 1024);
}
