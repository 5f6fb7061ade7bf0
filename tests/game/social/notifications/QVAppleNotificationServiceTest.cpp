/*
 * Checks how the notification service turns game state into scheduled notifications and how it
 * takes in the ones that opened the game. On the way out, the game's mined data becomes display
 * data per kind, addEntry_toDict keeps one candidate per section, and scheduling hands the kept
 * ones to the device centre. On the way in, push payloads are stored and reported to a delegate,
 * and local launches are recorded for analytics. The tests read results from the service, the
 * device centre and the outside analytics events. Most load the defaults record first, because the
 * minimum delay and the definition of each kind come from it.
 */
#include "game/social/notifications/NotificationsFixture.h"

#include "base/core/LSynchronizedDate.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlaceProtocol.h"
#include "game/model/saved/QVPlayerCheckIn.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVUserDefaults.h"
#include "game/social/notifications/QVNotificationDefaultDef.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/OutsideAnalytics.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// Adds helpers that build candidates by hand and turn results into plain text, so a whole outcome
// can be compared in one expectation.
class Social_QVAppleNotificationService : public NotificationsFixture {
protected:
    static Ref<QVDisplayData> candidate(const char* definition, const char* section, int32_t type, double seconds)
    {
        // The section is passed in by the caller rather than taken from the definition, so a test
        // can pair n_checkin with a section other than its own "pets".
        Ref<QVDisplayData> data = QVDisplayData::createForNotificationDef_section_type(
            QVNotificationDef::proxyWithIdentifier(definition), section, type);
        data->setTimeUntilDisplay(seconds);
        return data;
    }

    // The kept candidates as section -> "type@seconds".
    static std::map<std::string, std::string> summary(const std::map<std::string, Ref<QVDisplayData>>& dict)
    {
        // The seconds are cut to whole numbers, which gives short texts such as "5@499" for type 5
        // due in 499 seconds.
        std::map<std::string, std::string> out;
        for (const auto& [section, data] : dict)
            out[section]
                = std::to_string(data->notificationType()) + "@" + std::to_string(int(data->timeUntilDisplay()));
        return out;
    }

    // Forwards the notification events to the outside analytics service, where the test reads them.
    static void forwardNotificationAnalytics()
    {
        // Cleared first, so the event counts in a test cover only what that test caused.
        platform::OutsideAnalytics::reset();
        // The two notification actions are listed in the whitelist, which is what lets them
        // through to the outside service that forwardedEvents reads.
        loadDefinitions(R"([{"def_type": "AnalyticsEventDef", "def_identifier": "event_whitelist", "event": [
            {"category": "LocalNotification", "action": "Launch"},
            {"category": "LocalNotification", "action": "Scheduled"}]}])");
    }
    static std::vector<std::string> forwardedEvents()
    {
        // Joins the event name and its two parameters: the name carries the type number and the
        // value the definition, as in "LocalNotification.Launch 6 n_arrival".
        std::vector<std::string> out;
        for (const platform::OutsideAnalytics::Event& event : platform::OutsideAnalytics::recentEvents())
            out.push_back(event.name + " " + event.parameters.at("name") + " " + event.parameters.at("value"));
        return out;
    }
};

// Covers the key-to-number table and the enable mask, which has bits for the numbers 0 to 31.
TEST_F(Social_QVAppleNotificationService, KindsAreNumberedByTheirKeysAndEachHasOneEnableBit)
{
    // The last three rows show that a key must match exactly: a prefix, an empty text and a
    // capital letter each give -1. The numbers also end up as the "type" text in a scheduled
    // notification, so changing one changes what is written there.
    const std::pair<const char*, int32_t> keys[]
        = { { "pet_checkin", 0 }, { "checkins_full", 1 }, { "building_appointment", 2 }, { "building_construction", 3 },
              { "engagement", 4 }, { "pet_courier_mission", 5 }, { "pet_arrival", 6 },
              { "notifications.engagement", -1 }, { "", -1 }, { "Engagement", -1 } };
    for (const auto& [key, number] : keys)
        EXPECT_EQ(QVAppleNotificationService::notificationTypeForKey(key), number) << key;

    Ref<QVAppleNotificationService> notifications = service();
    // 31 belongs to no key in the table above but still has a bit, and it marks the upper end of
    // the range.
    for (int32_t type : { 0, 6, 31 })
        EXPECT_TRUE(notifications->typeEnabled(type)) << "every kind starts enabled: " << type;
    notifications->enableType_enable(4, false);
    EXPECT_FALSE(notifications->typeEnabled(4));
    EXPECT_TRUE(notifications->typeEnabled(3)) << "only its own bit";
    EXPECT_TRUE(notifications->typeEnabled(5));
    // These lie just below, just above and well above the 32 bits. Enabling them must be ignored,
    // and asking about them must give false.
    for (int32_t outside : { -1, 32, 40 }) {
        notifications->enableType_enable(outside, true);
        EXPECT_FALSE(notifications->typeEnabled(outside)) << outside;
    }
    // Type 4 was switched off before the loop, so an out-of-range call that set extra bits could
    // show up here.
    EXPECT_FALSE(notifications->typeEnabled(4)) << "a number without a bit sets nothing";
    notifications->enableType_enable(4, true);
    EXPECT_TRUE(notifications->typeEnabled(4));
}

// Feeds hand-made offers to addEntry_toDict in a given order and compares what each section holds
// at the end.
TEST_F(Social_QVAppleNotificationService, EachSectionKeepsItsEarliestCandidateAboveTheMinimum)
{
    loadDefaults();
    // One call to addEntry_toDict; the order of the offers in a case matters, because ties go to
    // the earlier one.
    struct Offer {
        const char* section;
        int32_t type;
        double seconds;
    };
    struct Case {
        const char* name;
        std::vector<Offer> offers;
        std::map<std::string, std::string> kept;
    };
    // The limits are tested on both sides. 499 replaces 500 but another 500 does not, so the
    // comparison is strict; 60 is kept and 59 is dropped. The dropped 59 must not take the place
    // either, or the later 900 would lose to it.
    const Case cases[] = {
        { "equal times: the first offer stays", { { "pets", 0, 500 }, { "pets", 5, 500 } }, { { "pets", "0@500" } } },
        { "a strictly sooner one replaces", { { "pets", 0, 500 }, { "pets", 5, 499 } }, { { "pets", "5@499" } } },
        { "a later one does not replace", { { "pets", 0, 100 }, { "pets", 5, 900 } }, { { "pets", "0@100" } } },
        { "below the minimum: dropped, blocking nothing", { { "pets", 0, 59 }, { "pets", 5, 900 } },
            { { "pets", "5@900" } } },
        { "the minimum itself is kept", { { "pets", 0, 60 } }, { { "pets", "0@60" } } },
        { "sections are apart", { { "pets", 0, 500 }, { "checkins", 1, 900 }, { "pets", 5, 700 } },
            { { "pets", "0@500" }, { "checkins", "1@900" } } },
    };
    for (const Case& c : cases) {
        // A new map for each case, since the call adds to the map it is given.
        std::map<std::string, Ref<QVDisplayData>> dict;
        for (const Offer& offer : c.offers)
            service()->addEntry_toDict(candidate("n_checkin", offer.section, offer.type, offer.seconds), dict);
        // An empty reference is what a kind with nothing to offer yields, and it must leave the
        // map as it was.
        service()->addEntry_toDict(nullptr, dict);
        EXPECT_EQ(summary(dict), c.kept) << c.name;
    }
}

// Engagement sections are the definition's section plus the option's seconds, so different delays
// can be scheduled side by side while equal ones fall together.
TEST_F(Social_QVAppleNotificationService, EngagementOptionsShareASectionOnlyWithTheSameDefinitionAndSeconds)
{
    // The first two options are equal and end up in one section, "back_3600". The third has its
    // own, "back_86400". The fourth, at 30 seconds, is under the default minimum of 60.
    loadDefaults(R"([
        {"seconds": 3600, "expiration_seconds": 0, "reward_def": "r_back", "notification_def": "n_engagement"},
        {"seconds": 3600, "expiration_seconds": 0, "reward_def": "r_back", "notification_def": "n_engagement"},
        {"seconds": 86400, "expiration_seconds": 600, "reward_def": "r_back", "notification_def": "n_engagement"},
        {"seconds": 30, "expiration_seconds": 0, "reward_def": "r_back", "notification_def": "n_engagement"}])");
    newGame();
    std::map<std::string, Ref<QVDisplayData>> gathered = service()->gatherLocalNotifications();
    std::map<std::string, std::string> kept = summary(gathered);
    EXPECT_EQ(kept["back_3600"], "4@3600");
    EXPECT_EQ(kept["back_86400"], "4@86400");
    // Uses contains because operator[] on a map would insert the missing key and hide its absence.
    EXPECT_FALSE(kept.contains("back_30")) << "sooner than the minimum";
    EXPECT_EQ(gathered["back_3600"]->notificationDef().definitionIdentifier(), "n_engagement");

    Ref<QVNotificationDefaultDef> defaults = QVNotificationDefaultDef::getDefault().get();
    // The definition still holds all 4 options, including the duplicate and the one that is too
    // soon; the dropping happens when the service gathers. Fatal, because the next lines index up
    // to 3.
    ASSERT_EQ(defaults->engagementOptions().size(), 4u);
    EXPECT_EQ(defaults->engagementOptions()[2]->expirationBufferSeconds(), 600);
    // The position is the zero-based place in the JSON list, so the fourth option has 3.
    EXPECT_EQ(defaults->engagementOptions()[3]->position(), 3);

    // The mask is consulted when gathering, so the same definitions and game now offer no
    // engagement entry.
    service()->enableType_enable(QVNotificationTypeEngagement, false);
    kept = summary(service()->gatherLocalNotifications());
    EXPECT_FALSE(kept.contains("back_3600")) << "a disabled kind offers nothing";
}

// The offer depends on the player's stock of check-ins: none while it is full, and otherwise the
// time until it is full again.
TEST_F(Social_QVAppleNotificationService, CheckinsFullIsOfferedOnlyWhileCheckinsRegenerate)
{
    loadDefinitions(R"([{"def_type": "CheckinDefaultDef", "def_identifier": "default",
        "player_check_in_cap": 3, "check_in_regen_seconds": 3600, "check_in_history_limit": 10}])");
    loadDefaults();
    newGame();
    Ref<QVPlayerCheckIn> checkins = QVPlayerModel::localPlayer()->checkinData();
    // Fatal, because the empty result on the next line means something only when the stock really
    // is full.
    ASSERT_TRUE(checkins->checkinsFull()) << "a new player starts full";
    EXPECT_FALSE(service()->dataForType_minedData(QVNotificationTypeCheckinsFull, platform::Value::dictionary()));

    // A check-in made with a full stock starts the regeneration.
    struct Mill final : QVPlaceProtocol {
        int64_t poiID() const override { return 7; }
        std::string name() const override { return "Old Mill"; }
        double latitude() const override { return 1; }
        double longitude() const override { return 2; }
        Ref<LGameDefinitionProtocol> categoryDef() const override { return {}; }
    };
    checkins->addCheckinPlaceToHistory(Mill());
    checkins->decrementAvailableCheckins();
    // 100 of the 3600 seconds needed for one check-in, so the stock is still one short and there
    // is time left to wait.
    m_clock.advance(100);
    ASSERT_FALSE(checkins->checkinsFull());
    Ref<QVDisplayData> full
        = service()->dataForType_minedData(QVNotificationTypeCheckinsFull, platform::Value::dictionary());
    // Fatal, because the reference is followed right after.
    ASSERT_TRUE(full);
    EXPECT_EQ(full->section(), "checkins");
    // The delay must be the model's own figure, so that the notification is due when the stock is
    // really full.
    EXPECT_DOUBLE_EQ(full->timeUntilDisplay(), checkins->timeToFullCheckins());
    EXPECT_GT(full->timeUntilDisplay(), 0);

    service()->enableType_enable(QVNotificationTypeCheckinsFull, false);
    EXPECT_FALSE(service()->dataForType_minedData(QVNotificationTypeCheckinsFull, platform::Value::dictionary()));
}

// One building task yields two kinds: the construction itself and the arrival of the pet that owns
// the house.
TEST_F(Social_QVAppleNotificationService, AHouseUnderConstructionAnnouncesItsBuildingAndItsNewNeighbour)
{
    loadDefaults();
    Ref<QVSaveGame> game = newGame();
    Ref<QVPetModel> mo = game->stable()->addNewPet(def("PetDef", "pet_mo"));
    auto house = dynamicRefCast<QVHousingModel>(place("HousingDef", "house_cottage", 1, 1));
    // The arrival text takes its pet_name from this owner, so the house needs one for that kind to
    // be offered with a name.
    house->setOwner(mo->petId());
    house->startConstructionTask();
    // With a second gone, the remaining time differs from the full length of the build, so a delay
    // taken from the full length would not match.
    m_clock.advance(1);

    // Collected once from the stable and handed to each call below; every kind picks out its own
    // part, and a kind with no part gives an empty reference.
    platform::Value mined = game->stable()->getLocalNotificationData();
    Ref<QVDisplayData> arrival = service()->dataForType_minedData(QVNotificationTypePetArrival, mined);
    ASSERT_TRUE(arrival);
    EXPECT_EQ(arrival->replacements()["pet_name"].stringValue(), mo->name());
    EXPECT_DOUBLE_EQ(arrival->timeUntilDisplay(), house->activeTask()->remainingTime());
    Ref<QVDisplayData> construction = service()->dataForType_minedData(QVNotificationTypeBuildingConstruction, mined);
    ASSERT_TRUE(construction);
    EXPECT_EQ(construction->replacements()["building_name"].stringValue(), house->name());
    EXPECT_DOUBLE_EQ(construction->timeUntilDisplay(), house->timeUntilTaskCompletes());
    EXPECT_FALSE(service()->dataForType_minedData(QVNotificationTypeBuildingAppointment, mined)) << "no product task";
    EXPECT_FALSE(service()->dataForType_minedData(QVNotificationTypePetCheckin, mined)) << "no check-in planned";
    EXPECT_FALSE(service()->dataForType_minedData(QVNotificationTypePetCourierMission, mined)) << "nobody away";

    // The arrival is due in under a minute of the 30-second build: below the minimum.
    EXPECT_FALSE(service()->gatherLocalNotifications().contains("arrival"));
    // Loading the record again with a minimum of 0 changes nothing but the limit, and both entries
    // now appear.
    loadDefaults("[]", 0);
    std::map<std::string, Ref<QVDisplayData>> gathered = service()->gatherLocalNotifications();
    EXPECT_TRUE(gathered.contains("arrival"));
    EXPECT_TRUE(gathered.contains("construction"));
}

// Follows candidates all the way to the device: texts filled in, fire dates made absolute,
// analytics sent, and cancelled again.
TEST_F(Social_QVAppleNotificationService, SchedulingHandsEachKeptCandidateToTheDeviceAndActivationCancelsThem)
{
    forwardNotificationAnalytics();
    // The minimum of 0 lets the short build through next to the two-hour engagement option.
    loadDefaults(R"([{"seconds": 7200, "expiration_seconds": 0, "reward_def": "r_back",
        "notification_def": "n_engagement"}])",
        0);
    Ref<QVSaveGame> game = newGame();
    Ref<QVPetModel> mo = game->stable()->addNewPet(def("PetDef", "pet_mo"));
    auto house = dynamicRefCast<QVHousingModel>(place("HousingDef", "house_cottage", 1, 1));
    house->setOwner(mo->petId());
    house->startConstructionTask();
    // Read before scheduling, because the device gets points in time rather than delays: 7200
    // seconds becomes now + 7200.
    double now = platform::Clock::shared().wallTime();

    service()->scheduleAllLocalNotifications();
    // Keyed by definition for easy lookup. Two notifications of one definition would collapse into
    // one here, so the repeat check further down counts the device's own list.
    std::map<std::string, platform::LocalNotification> scheduled;
    for (const platform::LocalNotification& n : platform::Notifications::shared()->scheduled())
        scheduled[n.userInfo["definitionIdentifier"].stringValue()] = n;
    ASSERT_EQ(scheduled.size(), 3u) << "construction, arrival, engagement";
    const platform::LocalNotification& arrival = scheduled["n_arrival"];
    // The type travels as text in userInfo, and the launch handler is given it in the same form.
    EXPECT_EQ(arrival.userInfo["type"].stringValue(), "6");
    // The {pet_name} placeholder in the string table is replaced by the owner's name.
    EXPECT_EQ(arrival.body, mo->name() + " moves in");
    EXPECT_EQ(arrival.action, "Meet");
    EXPECT_NEAR(arrival.fireDate, now + house->activeTask()->remainingTime(), 0.001);
    EXPECT_EQ(scheduled["n_construction"].userInfo["type"].stringValue(), "3");
    EXPECT_EQ(scheduled["n_construction"].action, "") << "no action text in the string table";
    const platform::LocalNotification& engagement = scheduled["n_engagement"];
    EXPECT_EQ(engagement.userInfo["type"].stringValue(), "4");
    EXPECT_NEAR(engagement.fireDate, now + 7200, 0.001);
    // One Scheduled event for each of the three notifications.
    EXPECT_EQ(forwardedEvents().size(), 3u);
    EXPECT_NE(std::find(forwardedEvents().begin(), forwardedEvents().end(), "LocalNotification.Scheduled 6 n_arrival"),
        forwardedEvents().end());

    // Going to the background again replaces them rather than adding more.
    service()->scheduleAllLocalNotifications();
    // Without a cancel before the new round, the list would hold 6.
    EXPECT_EQ(platform::Notifications::shared()->scheduled().size(), 3u);
    service()->cancelAllLocalNotifications();
    EXPECT_TRUE(platform::Notifications::shared()->scheduled().empty());
}

// A definition that cannot be found is passed over quietly, while asking for the definition of an
// unsupported type number raises.
TEST_F(Social_QVAppleNotificationService, AMissingDefinitionSchedulesNothingOfItsKindAndAnUnknownKindRaises)
{
    // Only the construction kind is named, and n_missing is defined nowhere; the other kinds and
    // the engagement options are left out, so nothing else can fill the gathered map.
    loadDefinitions(R"([{"def_type": "NotificationDefaultDef", "def_identifier": "default",
        "min_seconds_before_notification": 0, "building_construction": "n_missing"}])");
    Ref<QVSaveGame> game = newGame();
    // A build is under way and the minimum is 0, so neither a lack of work nor the delay limit
    // explains the empty result.
    place("HousingDef", "house_cottage", 1, 1)->startConstructionTask();
    EXPECT_FALSE(
        service()->dataForType_minedData(QVNotificationTypeBuildingConstruction, platform::Value::dictionary()));
    EXPECT_TRUE(service()->gatherLocalNotifications().empty());
    // 7 and -1 stand for no kind. 4 is engagement, a known kind, yet it raises here as well, so
    // callers must not pass it to this method.
    for (int32_t type : { 4, 7, -1 })
        EXPECT_ANY_THROW(service()->notificationForType(type)) << type;
}

// Walks a push payload through arrival, replacement by an empty one, and clearing, counting the
// calls to the delegate.
TEST_F(Social_QVAppleNotificationService, APushPayloadIsKeptWithTheBadgeClearedAndTheDelegateTold)
{
    // Lives on the stack of this test and is handed over by address, so it has to be detached
    // before the test ends.
    struct Delegate final : QVAppleNotificationProtocol {
        int told = 0;
        void handlePendingNotification() override { ++told; }
    } delegate;
    Ref<platform::Notifications> device = platform::Notifications::shared();
    // A badge other than 0 to start with, so that the clearing can be seen.
    device->setBadge(3);
    service()->setDelegate(&delegate);
    platform::Value payload
        = platform::Value::dictionary({ { "type", "gift" }, { "aps", platform::Value::dictionary() } });

    service()->handlePushNotificationInfo_withApplication(payload);
    EXPECT_EQ(device->badge(), 0);
    EXPECT_EQ(service()->pendingNotificationInfo(), payload);
    // The payload is also written to the user defaults under this key, not just held by the
    // service.
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->objectForKey("apnsUserInfo"), payload);
    EXPECT_EQ(delegate.told, 1);

    // A launch without a push removes it.
    service()->handlePushNotificationInfo_withApplication(platform::Value());
    EXPECT_TRUE(service()->pendingNotificationInfo().isNull());
    // The delegate is told even when the payload is empty, so a handler must cope with finding
    // nothing pending.
    EXPECT_EQ(delegate.told, 2);

    // Detaches the local delegate and shows that a payload can arrive with none set; the count
    // stays at 2.
    service()->setDelegate(nullptr);
    service()->handlePushNotificationInfo_withApplication(payload);
    service()->clearPendingNotificationInfo();
    EXPECT_TRUE(service()->pendingNotificationInfo().isNull());
    EXPECT_EQ(delegate.told, 2);
}

// The service remembers the task number of the last recorded launch and skips a repeat with the
// same number.
TEST_F(Social_QVAppleNotificationService, ALaunchFromALocalNotificationIsRecordedOncePerForeground)
{
    forwardNotificationAnalytics();
    platform::Value info = platform::Value::dictionary({ { "type", "6" }, { "definitionIdentifier", "n_arrival" } });
    // An empty info must not use up the current task number, or the real launch that follows would
    // be taken for a repeat.
    service()->handleLocalNotificationInfo_withApplication(platform::Value());
    EXPECT_EQ(service()->lastTaskId(), -1) << "nothing without a userInfo";

    m_taskHost->taskId = 3;
    service()->handleLocalNotificationInfo_withApplication(info);
    // The same launch reported twice within task 3 gives one event.
    service()->handleLocalNotificationInfo_withApplication(info);
    EXPECT_EQ(service()->lastTaskId(), 3);
    EXPECT_EQ(forwardedEvents(), std::vector<std::string> { "LocalNotification.Launch 6 n_arrival" });

    // 5 differs from the remembered 3, so an identical info counts as a new launch and the total
    // becomes 2.
    m_taskHost->taskId = 5; // back in the foreground after a stay in the background
    service()->handleLocalNotificationInfo_withApplication(info);
    EXPECT_EQ(forwardedEvents().size(), 2u);
}

} // namespace
