// Courier missions: a pet's trip on a train from booking to its return, the rules of
// who may travel, the bucket a destination gets, the saved trip across a restart, and
// the analytics lines of trips and dreams with their store prices.

#include "TownModelsFixture.h"

#include "base/core/QVDistanceUtility.h"
#include "game/model/analytics/QVCourierMissionFiguresServices.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCourierMissionDef.h"
#include "game/model/definitions/QVCourierMissionDefaultDef.h"
#include "game/model/definitions/QVDefinitionServices.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVCheckinPlace.h"
#include "game/model/saved/QVDreamModel.h"
#include "game/model/saved/QVDreamVacationModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVMissionConfig.h"
#include "game/model/saved/QVPetCheckIn.h"
#include "game/model/saved/QVPetCourierMission.h"
#include "game/model/saved/QVPetDefStats.h"
#include "game/model/saved/QVPlaceProtocol.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The store's current prices, by store object identifier.
class CourierTestStore : public QVStoreServices {
public:
    // An identifier missing from the map gives an empty optional instead of a zero price. The
    // booking of mission_quick depends on that: its cost_trip_quick has no entry here, so the
    // analytics line ends up with an empty price field.
    std::optional<QVStorePrice> priceForStoreObject(const std::string& identifier) override
    {
        auto found = prices.find(identifier);
        return found == prices.end() ? std::nullopt : std::optional<QVStorePrice>(found->second);
    }
    std::map<std::string, QVStorePrice> prices { { "cost_trip_short", { 15, "soft_currency" } },
        { "cost_trip_far", { 60, "soft_currency" } }, { "cost_dream_house", { 50, "hard_currency" } } };
};

// Stands in for the device's position. Tests write to here directly, and since the registered
// service is this same object, the next distance calculation sees the new position at once.
class CourierTestLocation : public QVCurrentLocationServices {
public:
    QVLocationCoordinate2D getCurrentLatLong() override { return here; }
    QVLocationCoordinate2D here;
};

// Rewards as the town fixture makes them, remembering the context of each and showing
// 42 as every reward's first display line.
class CourierTestRewards : public CountingRewardServices {
public:
    // The context is stored before the base class makes the reward, so contexts.back() belongs to
    // the latest reward generated. Tests use it to tell a preview, whose task is null, from the
    // reward of a finished trip.
    Ref<platform::Object> generateNewReward(platform::Object& rewardDef, const platform::Value& context) override
    {
        contexts.push_back(context);
        return CountingRewardServices::generateNewReward(rewardDef, context);
    }
    std::optional<int64_t> firstDisplayLineValue(platform::Object&) override { return 42; }
    std::vector<platform::Value> contexts;
};

// "category/action/name/value/status/type/id/source" of every full analytics event ("-"
// for a field left out).
class CourierAnalyticsLines : public QVModelAnalyticsServices {
public:
    // The fields are joined in a fixed order, and value_or keeps two cases apart: a field left out
    // prints "-", while a field set to an empty string prints nothing between its slashes. In
    // "42//station" the id was therefore sent but empty.
    void recordAnalyticsEventFields(
        const std::string& category, const std::string& action, const QVAnalyticsEventFields& fields) override
    {
        std::string line = category + "/" + action;
        for (const std::optional<std::string>* field :
            { &fields.name, &fields.value, &fields.status, &fields.type, &fields.ident, &fields.source })
            line += "/" + field->value_or("-");
        lines.push_back(line);
    }
    std::vector<std::string> lines;
};

// A place a pet can be checked in at.
class CourierTestPlace final : public QVPlaceProtocol {
public:
    int64_t poiID() const override { return 7; }
    std::string name() const override { return "Harbour"; }
    double latitude() const override { return 0; }
    double longitude() const override { return 0; }
    Ref<LGameDefinitionProtocol> categoryDef() const override { return {}; }
};

// The pet's body in the town: what the model asked of it.
class CourierPetBody : public platform::Object, public QVPetModelDelegate {
public:
    void snapPetAway() override { calls.push_back("snapPetAway"); }
    // Visual refreshes are not recorded, and neither is petIsBeingDestroyed, so calls holds just
    // the movements and a test can compare the whole list exactly.
    void updateVisuals() override { }
    int32_t petState() override { return 13; }
    void petIsBeingDestroyed() override { }
    void sendPetAway_timeout(QVLandmarkModel&, double) override { calls.push_back("sendPetAway"); }
    void bringPetBack(QVLandmarkModel& landmark) override
    {
        // The landmark's definition identifier goes into the entry, so a test can check where the
        // pet reappears as well as that it does.
        calls.push_back("bringPetBack:" + landmark.buildingDefReference()->definitionIdentifier());
    }
    std::vector<std::string> calls;
};

// Town fixture for travel tests. It adds the mission content, a small string table and four
// replaceable services (store, location, rewards, analytics) on top of the base town. A test then
// calls newGame and startTimer itself before it uses moveInMo.
class Model_CourierMissions : public TownModelsFixture {
protected:
    Model_CourierMissions()
    {
        namespace fs = std::filesystem;
        platform::Expected<std::string> missions
            = platform::readTextFile(fs::path(QV_CONTENT_DIR) / "definitions" / "missions.json");
        EXPECT_TRUE(missions.hasValue());
        // A failed read has already been reported by the expectation above; the check keeps the
        // empty result from being dereferenced.
        if (missions)
            loadDefinitions(*missions);
        // The numbers are chosen to collide: bucket_quick takes 10 s while minimum_travel_time is
        // 30, so a mission_quick trip has to last 30 s. The bucket is reached through
        // bucket_override, not through the distance to the destination.
        loadDefinitions(R"([
          {"def_type": "GameplayDefaultDef", "def_identifier": "default", "seconds_to_auto_persist": 5,
           "expansion_data": ["clear_expansion_1", "clear_expansion_2"], "minimum_travel_time": 30},
          {"def_type": "CourierMissionBucketDef", "def_identifier": "bucket_quick", "type": {"value": 1},
           "build_time_seconds": 10, "cost_item": "cost_trip_quick"},
          {"def_type": "CourierMissionDef", "def_identifier": "mission_quick", "bucket_override": "bucket_quick",
           "location": {"latitude": 36.5, "longitude": -4.9}}])");
        // There is deliberately sparse text here: mission_quick has no destination_name, so its
        // lookup yields the "<! key !>" placeholder that one analytics line expects. The distance
        // and time patterns supply the "0 m" and "2 mins" parts of those lines.
        platform::Expected<platform::Value> strings = platform::parseJSON(R"({
            "CourierMissionDef.mission_beach.destination_name": "the Beach",
            "distance.meters.short": "{amount} m", "distance.miles.short": "{amount} mi",
            "time.minutes.short.plural": "{amount} mins", "time.seconds.short.plural": "{amount} secs"})");
        LStringTable::setSharedStrings(LStringTable::initWithStrings(strings.value()));
        // The device stands at the beach (its coordinates as the definition reads them).
        location->here = { 36.5, double(-4.9f) };
        // The members are built before the constructor body runs, so they can be registered here.
        // The tests keep using the same objects, for instance to empty the price map or move the
        // device.
        platform::Services::set<QVStoreServices>(store);
        platform::Services::set<QVCurrentLocationServices>(location);
        platform::Services::set<QVRewardServices>(courierRewards);
        platform::Services::set<QVModelAnalyticsServices>(analytics);
    }
    ~Model_CourierMissions() override
    {
        // Services and the shared strings are set through static calls and so outlive the fixture
        // object. Taking them out here keeps a later test from meeting this test's store,
        // position, analytics or texts.
        platform::Services::remove<QVModelAnalyticsServices>();
        platform::Services::remove<QVCurrentLocationServices>();
        platform::Services::remove<QVStoreServices>();
        LStringTable::setSharedStrings({});
    }

    // Buys pet_mo (the pet with the beach dream) and moves it into a new cottage.
    Ref<QVPetModel> moveInMo()
    {
        // Needs a current game and a started timer, because the cottage is built by letting 30 s
        // of game time pass. The owner is set before construction starts, and informMoveInComplete
        // comes last; a pet still waiting for its house may not travel.
        Ref<QVPetModel> mo = QVPetStableModel::localPetStable()->addNewPet(def("PetDef", "pet_mo"));
        auto house = dynamicRefCast<QVHousingModel>(place("HousingDef", "house_cottage", 6, 14));
        house->setOwner(mo->petId());
        house->startConstructionTask();
        runFor(30);
        mo->informMoveInComplete();
        return mo;
    }

    Ref<CourierTestStore> store = makeRef<CourierTestStore>();
    Ref<CourierTestLocation> location = makeRef<CourierTestLocation>();
    Ref<CourierTestRewards> courierRewards = makeRef<CourierTestRewards>();
    Ref<CourierAnalyticsLines> analytics = makeRef<CourierAnalyticsLines>();
};

int courierEventCount(std::vector<std::string>& seen, const std::string& name)
{
    return int(std::count(seen.begin(), seen.end(), name));
}

} // namespace

// Follows one trip in order: preview, booking, halfway, arrival, collecting the pet, collecting
// the dream. The steps build on each other, since the reward, the dream state and the counts of
// notifications checked late in the test come from the earlier calls.
TEST_F(Model_CourierMissions, APetTravelsAndComesBackWithItsRewardAndVacationDream)
{
    Ref<QVSaveGame> game = newGame();
    startTimer();
    Ref<QVPetModel> mo = moveInMo();
    // The model receives a bare pointer, so this local reference is what keeps the body alive
    // while the pet reports to it.
    auto body = makeRef<CourierPetBody>();
    mo->setModelDelegate(body.get());
    int64_t train = game->trainStation()->addTrainForDefId("train_steam");
    EXPECT_EQ(train, 100) << "train ids start at 100";
    std::vector<std::string> seen;
    std::vector<Ref<platform::Object>> tokens;
    // The blocks write into the local vector seen by reference. The tokens are kept so that the
    // observers can be removed at the end, before seen goes out of scope; otherwise a later
    // notification would write to a dead vector.
    for (const char* name :
        { "qv_delight_target_removed", "qv_num_completed_mission_tasks_updated", "qv_goal_complete_pet_vacation" })
        tokens.push_back(platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
            name, nullptr, [&seen, name](platform::Notification&) { seen.push_back(name); }));
    Ref<QVDreamModel> dream = mo->getVacationDreams().front();
    auto vacation = dynamicRefCast<QVDreamVacationModel>(dream);
    ASSERT_TRUE(vacation);
    EXPECT_EQ(vacation->bucketDef()->definitionIdentifier(), "bucket_short") << "the destination's own bucket";
    // Asking for the reward sends a context through the recording reward service, and the next two
    // lines inspect it. After the trip the same check finds the mission itself under "task".
    EXPECT_TRUE(vacation->vacationReward());
    EXPECT_TRUE(courierRewards->contexts.back().get("task").isNull()) << "a trip only looked at has no task yet";
    EXPECT_EQ(courierRewards->contexts.back().get("pet").objectAs<QVPetModel>(), mo);

    ASSERT_TRUE(mo->isAvailableForCourierMission());
    // The last argument ends up as the source field of the Start line: true is reported as
    // "petbook", false as "station".
    mo->scheduleCourierMission_forTrain_scheduler(def("CourierMissionDef", "mission_beach"), train, true);
    Ref<QVPetCourierMission> mission = mo->courierMission();
    ASSERT_TRUE(mission);
    EXPECT_EQ(mission->trainId(), train);
    EXPECT_EQ(mission->bucketDef()->definitionIdentifier(), "bucket_short");
    EXPECT_EQ(mission->remainingTime(), 120);
    EXPECT_EQ(body->calls, (std::vector<std::string> { "snapPetAway" })) << "off the grid at once";
    EXPECT_EQ(courierEventCount(seen, "qv_delight_target_removed"), 1);
    EXPECT_FALSE(mo->isAvailableForCourierMission());
    EXPECT_FALSE(mo->isModelAvailableAsDelightTarget());
    EXPECT_TRUE(mo->isOnVacation(*def("CourierMissionDef", "mission_beach")));
    EXPECT_TRUE(vacation->petIsOnThisVacation());
    // The parts after the mission are destination, distance, price, duration and source. The
    // device stands at the beach, hence 0 m; 15 is the store's price for cost_trip_short, and the
    // 120 s trip reads as 2 mins.
    EXPECT_EQ(analytics->lines.back(), "CourierMission/Start/mission_beach/the Beach/0 m/15/2 mins/petbook");

    QVPetStableModel& stable = *game->stable();
    EXPECT_EQ(stable.petsOnCourierMissions(), (std::vector<Ref<QVPetModel>> { mo }));
    EXPECT_EQ(stable.petForTrain(train), mo);
    EXPECT_FALSE(stable.petForTrain(101)) << "a train without a passenger";
    EXPECT_EQ(platform::Services::get<QVCourierMissionFiguresServices>()->petsOnCourierMissionsCount(), 1);
    // The config is put together separately from a pet and a mission, yet isActiveInTrainStation
    // follows the pet's real trip: the same unchanged object answers false once the pet has been
    // collected.
    QVMissionConfig booked;
    booked.setPet(mo);
    booked.setMissionDef(def("CourierMissionDef", "mission_beach"));
    EXPECT_TRUE(booked.complete());
    EXPECT_TRUE(booked.isActiveInTrainStation());

    // Half of the 120 s trip. The reminder is already present under key "5", although the pet is
    // not yet ready to be collected.
    runFor(60);
    EXPECT_FALSE(mission->readyForCompletion());
    EXPECT_EQ(stable.getLocalNotificationData().get("5").objectAs<QVPetModel>(), mo) << "the returning pet";
    EXPECT_TRUE(stable.petsWithCourierMissionsReadyToComplete().empty());
    // Brings the total to 121 s, one second past the end. Arrival alone makes the trip ready and
    // posts the task count notification once; the pet remains on its mission until
    // completeCourierMission is called, which posts it a second time.
    runFor(61);
    EXPECT_TRUE(mission->readyForCompletion());
    EXPECT_EQ(courierEventCount(seen, "qv_num_completed_mission_tasks_updated"), 1);
    EXPECT_TRUE(stable.getLocalNotificationData().get("5").isNull()) << "a trip that is over reminds of nothing";
    EXPECT_EQ(stable.petsWithCourierMissionsReadyToComplete(), (std::vector<Ref<QVPetModel>> { mo }));
    EXPECT_TRUE(dream->isActive()) << "the dream waits for the pet to be collected";

    // Ends the trip in one call: the reward is made anew with the mission as its task and granted,
    // the pet becomes available again, its body is brought back at the airport and the vacation
    // goal is announced.
    mo->completeCourierMission();
    ASSERT_EQ(courierRewards->granted.size(), 1u);
    const platform::Value& context = courierRewards->contexts.back();
    EXPECT_EQ(context.get("task").objectAs<QVPetCourierMission>(), mission) << "the trip is the reward's task";
    EXPECT_EQ(context.get("pet").objectAs<QVPetModel>(), mo);
    EXPECT_FALSE(mo->courierMission());
    EXPECT_TRUE(mo->isAvailableForCourierMission());
    EXPECT_EQ(body->calls.back(), "bringPetBack:landmark_airport");
    EXPECT_EQ(courierEventCount(seen, "qv_goal_complete_pet_vacation"), 1);
    EXPECT_EQ(courierEventCount(seen, "qv_num_completed_mission_tasks_updated"), 2);
    // 42 is the reward's first display line from the test's reward service and stands where the
    // Start line had the price. The duration is empty, and the source is "station" although this
    // trip was booked with "petbook".
    EXPECT_EQ(analytics->lines.back(), "CourierMission/Finish/mission_beach/the Beach/0 m/42//station");
    EXPECT_FALSE(booked.isActiveInTrainStation());
    EXPECT_TRUE(stable.petsOnCourierMissions().empty());

    // Returning moves the dream to awaiting collection but does not touch the pet's statistics.
    // The vacation counts as completed only after collectDream, which the checks on both sides of
    // that call pin down.
    ASSERT_TRUE(dream->awaitingCollection());
    Ref<QVPetDefStats> stats = mo->petDefStats();
    ASSERT_TRUE(stats);
    EXPECT_FALSE(stats->wasVacationCompleted(*def("CourierMissionDef", "mission_beach"))) << "not yet collected";
    EXPECT_TRUE(dream->collectDream());
    EXPECT_TRUE(stats->wasVacationCompleted(*def("CourierMissionDef", "mission_beach")));
    EXPECT_FALSE(stats->wasVacationCompleted(*def("CourierMissionDef", "mission_mountain")))
        << "no vacation dream of that mission";
    EXPECT_EQ(analytics->lines.back(), "Dream/CourierMission/pet_mo/15/mission_beach/1/soft_currency/dream_mo_beach");
    for (const Ref<platform::Object>& token : tokens)
        platform::NotificationCenter::defaultCenter().removeObserver(*token);
}

TEST_F(Model_CourierMissions, OnlyAMovedInPetWithoutATripMayTravelAndMisuseIsAProgrammingError)
{
    Ref<QVSaveGame> game = newGame();
    startTimer();
    int64_t train = game->trainStation()->addTrainForDefId("train_steam");
    moveInMo();
    Ref<QVPetModel> pip = game->stable()->petForPetDefIdentifier("pet_pip");
    Ref<QVPetModel> kiki = game->stable()->addNewPet(def("PetDef", "pet_kiki"));
    ASSERT_TRUE(pip && kiki);
    EXPECT_TRUE(pip->isAvailableForCourierMission());
    EXPECT_FALSE(kiki->isAvailableForCourierMission()) << "still waiting for its house";
    EXPECT_THROW(
        kiki->scheduleCourierMission_forTrain_scheduler(def("CourierMissionDef", "mission_beach"), train, false),
        platform::AssertionFailedException);
    EXPECT_THROW(kiki->completeCourierMission(), platform::AssertionFailedException) << "no trip to complete";
    // The station's one train has id 100, so 999 matches nothing. The refused booking must leave
    // no trip behind, as pip is expected to be available again further down and is then booked
    // successfully.
    EXPECT_THROW(pip->scheduleCourierMission_forTrain_scheduler(def("CourierMissionDef", "mission_beach"), 999, false),
        platform::AssertionFailedException)
        << "a train the station does not have";

    // The check-in starts 1000 s in the future, so it does not block travel. Booking the trip then
    // removes it from the pet.
    pip->setPetCheckin(QVPetCheckIn::createForCheckin_time(QVCheckinPlace::createForPlace(CourierTestPlace()),
        LSynchronizedDate::sharedDate().timeIntervalSince1970() + 1000));
    EXPECT_TRUE(pip->isAvailableForCourierMission()) << "a check-in that has not started holds nobody back";
    pip->scheduleCourierMission_forTrain_scheduler(def("CourierMissionDef", "mission_quick"), train, false);
    EXPECT_FALSE(pip->petCheckin()) << "a travelling pet is on no check-in";
    EXPECT_FALSE(pip->isAvailableForCourierMission()) << "already travelling";
    EXPECT_EQ(pip->courierMission()->taskBuildTime(), 30) << "a 10 s trip lasts the minimum travel time";
    // The duration text comes from the bucket's own 10 s, not from the 30 s the trip really takes.
    // The mission has no destination text, so the placeholder with its key is reported.
    EXPECT_EQ(analytics->lines.back(),
        "CourierMission/Start/mission_quick/<! CourierMissionDef.mission_quick."
        "destination_name !>/0 m//10 secs/station")
        << "an unknown price leaves the type empty";

    // The reminder names the trip that ends first, then the next one.
    int64_t secondTrain = game->trainStation()->addTrainForDefId("train_steam");
    Ref<QVPetModel> mo = game->stable()->petForPetDefIdentifier("pet_mo");
    ASSERT_TRUE(mo);
    // Both trips start at the same moment, pip's lasting 30 s and mo's 120 s. Pip is therefore
    // named first; after 31 s that trip is over, and the reminder passes to mo, who still has 89 s
    // to go.
    mo->scheduleCourierMission_forTrain_scheduler(def("CourierMissionDef", "mission_beach"), secondTrain, false);
    EXPECT_EQ(game->stable()->getLocalNotificationData().get("5").objectAs<QVPetModel>(), pip);
    runFor(31);
    EXPECT_EQ(game->stable()->getLocalNotificationData().get("5").objectAs<QVPetModel>(), mo);
}

TEST_F(Model_CourierMissions, ADestinationTakesItsOwnBucketElseTheNearestThatServesItsDistance)
{
    struct BucketCase {
        double meters;
        bool withUnlimited;
        const char* expected; // "" for none
    };
    // The limit is inclusive: 1000 m still fits b1000, while 1000.5 m needs b50000. At 0 m the
    // bucket named special would be the tightest with its 10 m, but its type 1 keeps it out of the
    // search by distance, so b1000 is taken.
    for (const BucketCase& row : { BucketCase { 1000, true, "b1000" }, BucketCase { 1000.5, true, "b50000" },
             BucketCase { 10000000, true, "unlimited" }, BucketCase { 10000000, false, "" },
             BucketCase { 0, false, "b1000" } }) {
        // Definitions are shared and accumulate, so each row starts from an empty set; otherwise
        // an unlimited bucket from an earlier row would answer the row that expects none. The
        // checks after the loop use what the last row leaves: no unlimited bucket.
        LGameDefinition::clearDefinitions();
        // The buckets are listed out of order on purpose of the check: with b50000 first, taking
        // the first one that is large enough would give the wrong answer for 1000 m.
        loadDefinitions(R"([{"def_type": "CourierMissionDefaultDef", "def_identifier": "default"},
            {"def_type": "CourierMissionBucketDef", "def_identifier": "b50000", "max_distance_meters": 50000},
            {"def_type": "CourierMissionBucketDef", "def_identifier": "special", "max_distance_meters": 10,
             "type": {"value": 1}},
            {"def_type": "CourierMissionBucketDef", "def_identifier": "b1000", "max_distance_meters": 1000}])");
        // A maximum of -1 means no limit. Such a bucket is the fallback when no limited one
        // reaches far enough, as with 10000000 m against limits of 1000 and 50000.
        if (row.withUnlimited)
            loadDefinitions(R"([{"def_type": "CourierMissionBucketDef", "def_identifier": "unlimited",
                "max_distance_meters": -1}])");
        Ref<QVCourierMissionBucketDef> bucket
            = QVCourierMissionDefaultDef::getDefault()->bucketDefForDistance(row.meters);
        EXPECT_EQ(bucket ? bucket->definitionIdentifier() : std::string(), row.expected) << row.meters;
    }

    // One degree of latitude north of the device; an override wins over any distance.
    loadDefinitions(R"([{"def_type": "CourierMissionDef", "def_identifier": "north",
        "location": {"latitude": 37.5, "longitude": 0}},
        {"def_type": "CourierMissionDef", "def_identifier": "fixed", "bucket_override": "special",
        "location": {"latitude": 37.5, "longitude": 0}}])");
    location->here = { 36.5, 0 };
    Ref<QVCourierMissionDef> north = QVCourierMissionDef::definition("north");
    // One degree of latitude is about 111319.5 m, which divided by 1609.344 gives 69.17 and is
    // shown as 69.2 mi. It exceeds the largest limit of 50000, so no bucket is found.
    EXPECT_NEAR(north->distanceAway(), 111319.5, 1);
    EXPECT_EQ(north->distanceStr(), "69.2 mi");
    EXPECT_FALSE(north->bucketDef()) << "beyond every bucket without the unlimited one";
    EXPECT_EQ(QVCourierMissionDef::definition("fixed")->bucketDef()->definitionIdentifier(), "special");
    location->here = { 37.5, 0 };
    EXPECT_EQ(north->bucketDef()->definitionIdentifier(), "b1000") << "the bucket follows the device";
    EXPECT_EQ(north->distanceStr(), "0 m");
}

TEST_F(Model_CourierMissions, DistanceTextsSwitchToMilesAbove900Metres)
{
    // Metres are cut, not rounded: 899.9 becomes 899. Exactly 900 is still shown in metres, and
    // 900.5 / 1609.344 = 0.56 becomes 0.6 mi, with one decimal.
    for (const auto& [meters, text] : std::vector<std::pair<double, std::string>> {
             { 0, "0 m" }, { 899.9, "899 m" }, { 900, "900 m" }, { 900.5, "0.6 mi" }, { 1609.344 * 2, "2.0 mi" } })
        EXPECT_EQ(QVDistanceUtility::distanceStringForDistanceInMeters(meters), text) << meters;
}

namespace {

std::string courierSaveText(const std::string& mission)
{
    // A minimal save with one cottage and one pet, whose ids have to agree: the pet's hbid 5 is
    // the cottage's building_id, and the cottage's coKey 100 is the pet's objectId. The mission
    // text is spliced in as it is and must be valid JSON; an empty one leaves the cmsn key out.
    return R"({"__class__": "QVSaveGame", "__version__": 3, "playerId": 42, "models": {
        "player": {"__class__": "QVPlayerModel", "__version__": 3},
        "town": {"__class__": "QVTown", "__version__": 3, "town_id": 1000, "town_grid_width": 30,
          "town_grid_height": 30, "next_building_id": 50, "buildings": [
          {"__class__": "QVHousingModel", "__version__": 3, "town_id": 1000, "building_id": 5,
           "building_def_id": "house_cottage", "building_def_type": "HousingDef", "coKey": 100}]},
        "stable": {"__class__": "QVPetStableModel", "__version__": 3, "pets": {"__class__": "QVArrayModel",
          "__version__": 3, "objectClassName": "QVPetModel", "nextObjectId": 101, "array": [
          {"__class__": "QVPetModel", "__version__": 3, "objectId": 100, "pet_def_identifier": "pet_mo",
           "hbid": 5, "mvin": 2)"
        + (mission.empty() ? "" : ", \"cmsn\": " + mission) + "}]}}}}";
}

// The record of a trip as the game has always written it.
std::string courierMissionRecord(const std::string& fields)
{
    // The fields are appended directly after the last fixed entry, so the text passed in has to
    // begin with a comma.
    return R"({"__class__": "QVPetCourierMission", "__version__": 3,
        "flags": {"__class__": "QVFlags", "__version__": 3, "flags": 0}, "tskmds": [],
        "task_def_type": "CourierMissionBucketDef")"
        + fields + "}";
}

// Searches depth first and returns the first match, preferring a key at the current level to one
// nested deeper. A key holding null counts as absent. The result points into the tree passed in,
// so that tree must stay alive while the pointer is used.
const platform::Value* courierFindKey(const platform::Value& tree, std::string_view key)
{
    if (tree.isDictionary()) {
        if (!tree.get(key).isNull())
            return &tree.get(key);
        for (const platform::Value::Entry& entry : tree.dictionaryEntries())
            if (const platform::Value* found = courierFindKey(entry.value, key))
                return found;
    } else if (tree.isArray()) {
        for (const platform::Value& item : tree.arrayItems())
            if (const platform::Value* found = courierFindKey(item, key))
                return found;
    }
    return nullptr;
}

} // namespace

TEST_F(Model_CourierMissions, ASavedTripKeepsItsBucketTrainAndClockAcrossARestart)
{
    double start = LSynchronizedDate::sharedDate().timeIntervalSince1970() - 100;
    // The train id is 2^53 + 1, the first whole number a double cannot hold; a detour through
    // floating point would turn it into 9007199254740992. The start time is written with one
    // decimal, so the exact 20 s expected below relies on a test clock without finer fractions.
    std::string record = courierMissionRecord(platform::stringWithFormat(
        R"(, "task_def_id": "bucket_short", "task_start_time": %.1f, "msndfid": "mission_beach", "trnid": 9007199254740993)",
        start));
    platform::Expected<platform::Value> tree = platform::parseJSON(courierSaveText(record));
    ASSERT_TRUE(tree.hasValue());
    Ref<QVSaveGame> game = LPersistableObjectLoader::load(*tree).value().objectAs<QVSaveGame>();
    ASSERT_TRUE(game);
    QVSaveGame::setLocalSaveGame(game);
    game->finalizeSaveGame(false);
    startTimer();
    Ref<QVPetModel> mo = game->stable()->petForPetId(100);
    ASSERT_TRUE(mo && mo->courierMission());
    Ref<QVPetCourierMission> mission = mo->courierMission();
    EXPECT_EQ(mission->trainId(), 9007199254740993LL) << "64-bit ids stay whole";
    EXPECT_EQ(mission->missionDef()->definitionIdentifier(), "mission_beach");
    EXPECT_EQ(mission->bucketDef()->definitionIdentifier(), "bucket_short");
    // The trip started 100 s before now and its bucket lasts 120 s, which leaves 20.
    EXPECT_DOUBLE_EQ(mission->remainingTime(), 20) << "the trip went on while the game was closed";
    EXPECT_TRUE(mo->canPlaceOnIsoOnGameStart());
    EXPECT_FALSE(mo->shouldBeVisibleOnIsoOnGameStart()) << "a travelling pet is not put into the town";

    // The archive is kept in a named variable because saved points into it. Comparing it with the
    // parsed input shows that loading and saving again leaves these five entries unchanged.
    platform::Value archived = game->archive();
    const platform::Value* saved = courierFindKey(archived, "cmsn");
    ASSERT_TRUE(saved);
    const platform::Value* original = courierFindKey(*tree, "cmsn");
    for (const char* key : { "task_def_type", "task_def_id", "task_start_time", "msndfid", "trnid" })
        EXPECT_EQ(saved->get(key), original->get(key)) << key << ": nothing a player saved is lost";

    runFor(21);
    EXPECT_TRUE(mission->readyForCompletion());
}

TEST_F(Model_CourierMissions, DamagedTripRecordsLoadWithSoundDefaults)
{
    struct DamagedTrip {
        const char* name;
        std::string fields;
        bool kept;
        int64_t trainId;
    };
    // A start time of 0 lies so far back that a surviving trip is over as soon as it is loaded.
    const std::string beach = R"(, "task_def_id": "bucket_short", "task_start_time": 0)";
    for (const DamagedTrip& row : {
             // A trip cannot exist without a known destination and bucket, so those rows lose it
             // and free the pet. The train matters less: a missing id, or one stored as text,
             // becomes 0 and the trip is kept. The text "100" is not converted to a number.
             DamagedTrip { "no destination", beach + R"(, "trnid": 100)", false, 0 },
             DamagedTrip {
                 "a destination the content lacks", beach + R"(, "msndfid": "mission_gone", "trnid": 100)", false, 0 },
             DamagedTrip { "a bucket the content lacks",
                 R"(, "task_def_id": "bucket_gone", "msndfid": "mission_beach", "trnid": 100)", false, 0 },
             DamagedTrip { "no train", beach + R"(, "msndfid": "mission_beach")", true, 0 },
             DamagedTrip { "a train id as text", beach + R"(, "msndfid": "mission_beach", "trnid": "100")", true, 0 },
         }) {
        // Drops the previous row's game first, so that nothing loaded for this row can meet it as
        // the current one.
        QVSaveGame::setLocalSaveGame(nullptr);
        platform::Expected<platform::Value> tree
            = platform::parseJSON(courierSaveText(courierMissionRecord(row.fields)));
        ASSERT_TRUE(tree.hasValue()) << row.name;
        Ref<QVSaveGame> game = LPersistableObjectLoader::load(*tree).value().objectAs<QVSaveGame>();
        ASSERT_TRUE(game) << row.name;
        QVSaveGame::setLocalSaveGame(game);
        game->finalizeSaveGame(false);
        Ref<QVPetModel> mo = game->stable()->petForPetId(100);
        ASSERT_TRUE(mo) << row.name;
        EXPECT_EQ(bool(mo->courierMission()), row.kept) << row.name;
        if (row.kept) {
            EXPECT_EQ(mo->courierMission()->trainId(), row.trainId) << row.name;
            EXPECT_TRUE(mo->courierMission()->readyForCompletion()) << row.name << ": started long ago";
        } else {
            EXPECT_TRUE(mo->isAvailableForCourierMission()) << row.name << ": the pet is home again";
        }
    }
}

TEST_F(Model_CourierMissions, EachDreamKindReportsItsCollectionWithItsValues)
{
    struct DreamAnalyticsRow {
        const char* pet;
        uint32_t kind;
        bool knownPrices;
        const char* line;
    };
    Ref<QVSaveGame> game = newGame();
    startTimer();
    Ref<QVPetModel> pip = game->stable()->petForPetDefIdentifier("pet_pip");
    Ref<QVPetModel> mo = moveInMo();
    // The business dream is reported with biz_bakery, so pip is given that bakery: it is placed,
    // built within the 60 s and then assigned.
    auto bakery = dynamicRefCast<QVBusinessModel>(place("BusinessDef", "biz_bakery", 3, 12));
    bakery->startConstructionTask();
    runFor(60);
    bakery->assignOwner(pip);
    // A copy, because the row without known prices empties the store's map and the row after it
    // needs the prices back.
    auto prices = store->prices;
    for (const DreamAnalyticsRow& row : {
             // The rows tell a missing field from an empty one. Business and Other dreams have no
             // price and print "-", even with a full store. A trip dream does have a price, so
             // when the store does not know it, amount and currency are sent as empty strings.
             DreamAnalyticsRow {
                 "pet_pip", 1, true, "Dream/HouseUpgrade/pet_pip/50/house_pip_dream/-/hard_currency/house_pip_dream" },
             DreamAnalyticsRow { "pet_pip", 2, true, "Dream/Business/pet_pip/-/biz_bakery/-/-/dream_pip_bakery" },
             DreamAnalyticsRow { "pet_mo", 4, false, "Dream/CourierMission/pet_mo//mission_beach/1//dream_mo_beach" },
             DreamAnalyticsRow { "pet_mo", 16, true, "Dream/Other/pet_mo/-/-/-/-/dream_mo_expand" },
         }) {
        store->prices = row.knownPrices ? prices : std::map<std::string, QVStorePrice>();
        Ref<QVPetModel> pet = game->stable()->petForPetDefIdentifier(row.pet);
        Ref<QVDreamModel> dream = pet->getDreamsForMask(row.kind).front();
        // Sets the state directly instead of playing the dream out, since just the report made by
        // collectDream is under test here.
        dream->setDreamState(QVDreamModel::kAwaitingCollection);
        dream->collectDream();
        EXPECT_EQ(analytics->lines.back(), row.line);
    }
}

TEST_F(Model_CourierMissions, TheTrainsModifierShortensTheTripAndRaisesTheReward)
{
    Ref<QVSaveGame> game = newGame();
    startTimer();
    moveInMo();
    struct TrainCase {
        const char* train;
        int32_t seconds;
        int32_t rewardPercentage;
    };
    // The sample trains on the beach's 120 s bucket: the express halves it and adds 25 %.
    for (const TrainCase& row : { TrainCase { "train_steam", 120, 100 }, TrainCase { "train_express", 60, 125 },
             TrainCase { "train_missing", 120, 100 } }) {
        Ref<QVPetModel> pip = game->stable()->petForPetDefIdentifier("pet_pip");
        ASSERT_TRUE(pip && pip->isAvailableForCourierMission()) << row.train;
        int64_t train = game->trainStation()->addTrainForDefId(row.train);
        pip->scheduleCourierMission_forTrain_scheduler(def("CourierMissionDef", "mission_beach"), train, false);
        Ref<QVPetCourierMission> mission = pip->courierMission();
        ASSERT_TRUE(mission) << row.train;
        EXPECT_EQ(mission->taskBuildTime(), row.seconds) << row.train;
        EXPECT_EQ(mission->rewardPercentageModifier(), row.rewardPercentage) << row.train;
        // One second beyond the expected duration. The same pet makes the trip in every row, so it
        // has to be ready and be completed here, or the availability check of the next row would
        // fail.
        runFor(row.seconds + 1);
        ASSERT_TRUE(mission->readyForCompletion()) << row.train;
        pip->completeCourierMission();
    }
}
