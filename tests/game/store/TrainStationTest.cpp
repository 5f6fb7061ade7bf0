// The train station over the sample catalogue: tracks added as their store items
// unlock (by level, by buying the lock open), the free train of a new track, selling,
// the free-track search and the saved form.

#include "StoreGameFixture.h"

#include "base/core/LPersistableObjectArchiver.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/QVCourierMissionBucketDef.h"
#include "game/model/definitions/QVTrainDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "game/store/rewards/LReward.h"
#include "game/store/rewards/LRewardDef.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/OutsideAnalytics.h"

#include <gtest/gtest.h>

namespace {

// Each test starts with a new game, an emptied analytics record and a post count of zero, so exact
// lists and counts hold whatever ran before. Results are read back from the models, from
// m_tracksAddedPosts and from addTrackEvents().
class Store_TrainStation : public StoreGameFixture {
protected:
    Store_TrainStation()
    {
        std::filesystem::create_directories(QVAnalyticsManager::getInstance()->cacheDirectory());
        loadDefinitions(R"([{"def_type": "AnalyticsEventDef", "def_identifier": "event_whitelist",
            "event": [{"category": "Progression", "action": "AddTrack"}]}])");
        // Events recorded by earlier tests would otherwise stand in front of this test's in
        // recentEvents and break the comparisons of whole lists.
        platform::OutsideAnalytics::reset();
        m_game = newStoreGame();
        // The block counts through this, so the observer must not outlive the fixture; the
        // returned token is kept to take it out again in the destructor.
        m_tracksAdded = platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
            QVGameEvent::kTrainTracksAdded, nullptr, [this](platform::Notification&) { ++m_tracksAddedPosts; });
    }
    ~Store_TrainStation() override { platform::NotificationCenter::defaultCenter().removeObserver(*m_tracksAdded); }

    QVTrainStationModel& station() { return *m_game->trainStation(); }
    QVPlayerModel& player() { return *m_game->player(); }

    // The player reaches a shown level (the level index is one less) and the event goes out.
    void reachLevel(int32_t shownLevel)
    {
        // The level is stored before the event goes out, because the station looks for open tracks
        // while the event is handled and has to see the new level. reachLevel(3) stores 2 and
        // announces 2.
        player().setLevel(shownLevel - 1);
        QVGameNotifications::notifyLevelUp(uint32_t(shownLevel - 1));
    }

    // Gives one pair for each AddTrack event, in recorded order: the price the track was added at
    // and the number of tracks the station then had. A second track bought for 15 reads { "15",
    // "2" }.
    static std::vector<std::pair<std::string, std::string>> addTrackEvents()
    {
        std::vector<std::pair<std::string, std::string>> events; // (value, status)
        for (const platform::OutsideAnalytics::Event& event : platform::OutsideAnalytics::recentEvents()) {
            if (event.name == "Progression.AddTrack")
                events.emplace_back(event.parameters.at("value"), event.parameters.at("status"));
        }
        return events;
    }

    Ref<QVSaveGame> m_game;
    Ref<platform::Object> m_tracksAdded;
    int m_tracksAddedPosts = 0;
};

} // namespace

TEST_F(Store_TrainStation, TracksComeInListOrderAsTheirLocksOpenWithLevels)
{
    // track_1 opens at level 1, track_2 at 3, track_3 at 5.
    EXPECT_TRUE(station().tracks().empty()) << "a new game's station is empty until loading ends";
    station().checkForTracksToAdd();
    ASSERT_EQ(station().tracks().size(), 1u);
    EXPECT_EQ(station().nextTrackStoreItem(), "track_2");

    reachLevel(2);
    EXPECT_EQ(station().tracks().size(), 1u) << "track_2 is still locked at level 2";
    reachLevel(3);
    EXPECT_EQ(station().tracks().size(), 2u) << "the level-up adds the track at once";
    reachLevel(4);
    EXPECT_EQ(station().tracks().size(), 2u);
    // Jumping from level 4 to 9 passes over level 5, where track_3 opens, so a lock has to count
    // as open above its level and not only on it.
    reachLevel(9);
    EXPECT_EQ(station().tracks().size(), 3u);
    EXPECT_FALSE(station().nextTrackStoreItem()) << "every listed track exists";
    reachLevel(10);
    EXPECT_EQ(station().tracks().size(), 3u) << "never more tracks than listed";

    // One direct check and five level-ups ran, but only the three that added a track posted
    // anything.
    EXPECT_EQ(m_tracksAddedPosts, 3);
    EXPECT_EQ(addTrackEvents(),
        (std::vector<std::pair<std::string, std::string>> { { "0", "1" }, { "0", "2" }, { "0", "3" } }));
    // Each new track got the one default train of the sample content, free.
    for (const Ref<QVTrackModel>& track : station().tracks()) {
        ASSERT_TRUE(track->train());
        EXPECT_EQ(track->train()->trainDefId(), "train_steam");
        EXPECT_EQ(track->train()->softCurrencySellPrice(), 0);
    }
    EXPECT_EQ(station().tracks()[0]->trainId(), 100) << "train ids start at 100";
    EXPECT_EQ(station().trackIndex(*station().tracks()[2]), 2u);
    EXPECT_EQ(station().tracks()[2]->trackIndex(), 2u);
}

TEST_F(Store_TrainStation, ALockedItemHoldsBackTheItemsAfterItUntilItsLockIsBought)
{
    station().checkForTracksToAdd();
    ASSERT_EQ(station().tracks().size(), 1u);
    player().setLevel(1); // shown level 2: track_2 (level 3) locked
    // Opening track_3's lock alone adds nothing: it comes after the locked track_2.
    m_game->inventory()->addStoreLock("track_lock_3");
    // The check stops at the first locked item instead of skipping it. Without that stop track_3
    // would come in as the second track and the list order would be lost.
    station().checkForTracksToAdd();
    EXPECT_EQ(station().tracks().size(), 1u);

    // The train screen buys track_2's lock open and adds the track at its unlock price.
    Ref<LStoreObject> item = LStore::sharedStore()->storeObjectForIdentifier("track_2");
    ASSERT_TRUE(item && item->lock());
    player().setHardCash(20);
    LStorePurchaseContext context(QVSaveGame::simplePetsDataSource());
    // Buying the lock takes its price of 15 from the 20 in hard cash, leaving 5, and opens the
    // item although the player is still below level 3.
    ASSERT_TRUE(item->purchaseUnlockWithContext(context));
    EXPECT_EQ(player().hardCash(), 5);
    EXPECT_TRUE(station().isTrainTrackStoreItemUnlocked("track_2"));
    // The purchase only opens the lock; the track comes from this call, which names no item and
    // takes the next one on the list. The price passed here is what the event reports, the money
    // having been paid already.
    station().addTrack(item->lock()->unlockPrice()->amountValue());
    EXPECT_EQ(station().tracks().size(), 2u);
    // track_3, open through its lock, follows at the next check.
    station().checkForTracksToAdd();
    EXPECT_EQ(station().tracks().size(), 3u);
    EXPECT_EQ(addTrackEvents(),
        (std::vector<std::pair<std::string, std::string>> { { "0", "1" }, { "15", "2" }, { "0", "3" } }));
}

TEST_F(Store_TrainStation, NewTracksArriveEmptyWithoutADefaultTrain)
{
    // After this reset a new track finds no default train, though trains can still be looked up by
    // identifier, as the tests below do. It has to come before the check, since a default train is
    // put on the track as the track is added.
    QVTrainDef::reset();
    station().checkForTracksToAdd();
    ASSERT_EQ(station().tracks().size(), 1u);
    EXPECT_FALSE(station().tracks()[0]->hasTrain());
    EXPECT_FALSE(station().tracks()[0]->train());
    EXPECT_FALSE(station().firstAvailableTrack());
    EXPECT_TRUE(station().trains().empty());
}

TEST_F(Store_TrainStation, SellingPaysTheStoredPriceBackAndEmptiesTheTrack)
{
    QVTrainDef::reset();
    player().setLevel(9);
    // A single check goes on down the list for as long as it finds open items, so at shown level
    // 10 all three tracks come at once.
    station().checkForTracksToAdd();
    ASSERT_EQ(station().tracks().size(), 3u);
    QVTrackModel& bought = *station().tracks()[0];
    QVTrackModel& free = *station().tracks()[1];
    QVTrackModel& empty = *station().tracks()[2];
    Ref<QVTrainModel> express
        = station().addTrainModelForDef_onTrack(LDefinitionProxy<QVTrainDef>::forIdentifier("train_express"), bought);
    express->setSoftCurrencySellPrice(120);
    station().addTrainModelForDef_onTrack(LDefinitionProxy<QVTrainDef>::forIdentifier("train_steam"), free);
    EXPECT_EQ(station().trains().size(), 2u);

    struct Case {
        QVTrackModel* track;
        int64_t paid;
        size_t trainsLeft;
    };
    // The rows depend on their order, since the trains left go from 2 to 1 to 0 and stay there.
    // Selling on a track that is already empty is allowed and pays nothing.
    for (const Case& row : { Case { &bought, 120, 1 }, Case { &free, 0, 0 }, Case { &empty, 0, 0 } }) {
        int64_t before = player().softCash();
        station().sellTrainOnTrack(*row.track);
        EXPECT_EQ(player().softCash() - before, row.paid) << station().trackIndex(*row.track);
        EXPECT_FALSE(row.track->hasTrain());
        EXPECT_EQ(station().trains().size(), row.trainsLeft);
    }
    EXPECT_FALSE(station().train(100)) << "a sold train is gone from the station";
    // A track takes one train only.
    station().addTrainModelForDef_onTrack(LDefinitionProxy<QVTrainDef>::forIdentifier("train_steam"), empty);
    EXPECT_THROW(
        station().addTrainModelForDef_onTrack(LDefinitionProxy<QVTrainDef>::forIdentifier("train_steam"), empty),
        platform::AssertionFailedException);
    // The sale above emptied this track, so the assertion here comes from the unknown identifier
    // and not from a second train.
    EXPECT_THROW(station().addTrainModelForDef_onTrack(LDefinitionProxy<QVTrainDef>::forIdentifier("no_train"), bought),
        platform::AssertionFailedException);
}

TEST_F(Store_TrainStation, APassengerKeepsItsTrainAndTheFreeTrackSearchSkipsIt)
{
    QVTrainDef::reset();
    player().setLevel(9);
    station().checkForTracksToAdd();
    QVTrackModel& empty = *station().tracks()[0];
    QVTrackModel& busy = *station().tracks()[1];
    QVTrackModel& free = *station().tracks()[2];
    Ref<QVTrainModel> busyTrain
        = station().addTrainModelForDef_onTrack(LDefinitionProxy<QVTrainDef>::forIdentifier("train_express"), busy);
    station().addTrainModelForDef_onTrack(LDefinitionProxy<QVTrainDef>::forIdentifier("train_steam"), free);
    EXPECT_EQ(station().firstAvailableTrack().get(), &busy);
    EXPECT_FALSE(empty.train());

    Ref<QVPetModel> pet = m_game->stable()->pets().front();
    pet->scheduleCourierMission_forTrain_scheduler(
        LGameDefinitionProxy::proxyForType_andIdentifier("CourierMissionDef", "mission_beach"), busyTrain->objectId(),
        true);
    ASSERT_TRUE(pet->courierMission());
    EXPECT_EQ(busyTrain->passenger(), pet);
    EXPECT_EQ(station().firstAvailableTrack().get(), &free);
    EXPECT_FALSE(station().courierMissionsReadyForCompletion());
    // Selling would leave the pet on a train that is gone, so a train with a passenger is refused
    // by assertion and has to be still there afterwards.
    EXPECT_THROW(station().sellTrainOnTrack(busy), platform::AssertionFailedException);
    EXPECT_TRUE(busy.hasTrain());
    // The express train's modifier rides with the mission.
    EXPECT_EQ(busyTrain->generateTaskModifiers().size(), 1u);
}

TEST_F(Store_TrainStation, TheSavedFormKeepsTracksTrainsPricesAndUnknownEntries)
{
    QVTrainDef::reset();
    station().checkForTracksToAdd();
    // addTrack does not look at the lock: track_2 comes in here although the new game has not
    // reached level 3. The caller has to make sure the item is open.
    station().addTrack(0);
    Ref<QVTrainModel> train = station().addTrainModelForDef_onTrack(
        LDefinitionProxy<QVTrainDef>::forIdentifier("train_express"), *station().tracks()[1]);
    train->setSoftCurrencySellPrice(77);

    platform::Value tree
        = LPersistableObjectArchiver::persist(platform::Value(Ref<platform::Object>(m_game->trainStation())));
    EXPECT_EQ(tree["trcks"].size(), 2u);
    // An empty track is saved with train id 0, which cannot be mistaken for a train because ids
    // start at 100.
    EXPECT_EQ(tree["trcks"][0]["trnid"].longLongValue(), 0);
    EXPECT_EQ(tree["trcks"][1]["trnid"].longLongValue(), 100);
    EXPECT_EQ(tree["trains"]["array"][0]["defid"].stringValue(), "train_express");
    EXPECT_EQ(tree["trains"]["array"][0]["sell_price"].intValue(), 77);

    // A record with entries of a newer build passes through unchanged.
    tree.set("future", platform::Value("kept"));
    platform::Value tracks = tree["trcks"];
    // One unknown entry sits in the station's record and one inside a track's, so both levels have
    // to carry through what they do not understand.
    tracks.mutableArrayItems()[0].set("track_future", platform::Value(3));
    tree.set("trcks", tracks);
    platform::Expected<platform::Value> loaded = LPersistableObjectLoader::load(tree);
    ASSERT_TRUE(loaded.hasValue());
    Ref<QVTrainStationModel> back = loaded->objectAs<QVTrainStationModel>();
    ASSERT_TRUE(back);
    ASSERT_EQ(back->tracks().size(), 2u);
    EXPECT_FALSE(back->tracks()[0]->hasTrain());
    ASSERT_TRUE(back->tracks()[1]->train());
    EXPECT_EQ(back->tracks()[1]->train()->trainDefId(), "train_express");
    EXPECT_EQ(back->tracks()[1]->train()->softCurrencySellPrice(), 77);
    // The comparison is with the tree as changed above, so a dropped unknown entry, a lost price
    // or a renumbered train would show as a difference.
    EXPECT_EQ(LPersistableObjectArchiver::persist(platform::Value(Ref<platform::Object>(back))), tree);
    // The next train of the loaded station does not reuse an id.
    EXPECT_EQ(back->addTrainForDefId("train_steam"), 101);
}

// The sample trips, shortest first: each comes back with more coins than its ticket cost,
// and the longer the trip the more it brings.
TEST_F(Store_TrainStation, SampleTripsPayMoreThanTheirTicketAndMoreTheLongerTheyTake)
{
    int32_t lastTime = 0;
    // Starting from 0 makes the first trip prove that its time, coins and xp are above zero; from
    // then on each trip is measured against the one before it, so the list has to stay sorted by
    // length.
    uint32_t lastCoins = 0, lastXp = 0;
    for (const char* id : { "bucket_short", "bucket_near", "bucket_far" }) {
        SCOPED_TRACE(id);
        Ref<QVCourierMissionBucketDef> bucket = QVCourierMissionBucketDef::definition(id);
        ASSERT_TRUE(bucket);
        Ref<LStoreObject> ticket = LStore::sharedStore()->storeObjectForIdentifier(bucket->costItemId());
        ASSERT_TRUE(ticket && ticket->price());
        ASSERT_EQ(ticket->price()->currencyIdentifier(), "soft_currency");
        Ref<LGameDefinitionProxy> rewardProxy = bucket->completionReward();
        ASSERT_TRUE(rewardProxy && rewardProxy->hasValidGameDefinition()) << "a reward of its own";
        auto* rewardDef = dynamic_cast<LRewardDef*>(rewardProxy->definition().get());
        ASSERT_NE(rewardDef, nullptr);
        Ref<LReward> reward = rewardDef->generateNewQVRewardWithContext(platform::Value::dictionary());
        ASSERT_TRUE(reward);
        EXPECT_GT(int64_t(reward->softCurrency()), int64_t(ticket->price()->amountValue()));
        EXPECT_GT(bucket->buildTime(), lastTime);
        EXPECT_GT(reward->softCurrency(), lastCoins);
        EXPECT_GT(reward->xp(), lastXp);
        lastTime = bucket->buildTime();
        lastCoins = reward->softCurrency();
        lastXp = reward->xp();
    }
}
