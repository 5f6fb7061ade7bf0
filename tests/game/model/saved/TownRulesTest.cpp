/*
 * Exercises the rules of a town, its buildings and its pets, for the most part on a fresh game
 * from newGame() with buildings put down by place(). The grid test instead loads a town record on
 * its own and runs its post-load step by hand. Time moves through m_clock.advance(), so tasks and
 * decay are checked to the second without waiting, and steps with no advance between them count as
 * simultaneous.
 */
#include "TownModelsFixture.h"

#include "game/model/definitions/QVTaskDef.h"
#include "game/model/saved/QVDreamModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVIncrementalDreamModel.h"
#include "game/model/saved/QVLandmarkModel.h"
#include "game/model/saved/QVRoadModel.h"
#include "game/model/saved/QVTownExpansion.h"

#include <string>
#include <vector>

namespace {

class Model_TownRules : public TownModelsFixture {
protected:
    double now() const { return LSynchronizedDate::sharedDate().timeIntervalSince1970(); }
    // Gives null for a town without landmarks, so callers assert the result before using it.
    static Ref<QVLandmarkModel> firstLandmark(QVTownModel& town)
    {
        std::vector<Ref<QVLandmarkModel>> landmarks = town.getAllBuildingsOfClass<QVLandmarkModel>();
        return landmarks.empty() ? nullptr : landmarks.front();
    }
};

} // namespace

TEST_F(Model_TownRules, BuildingsKeepTheirIdentityAndPlaceThroughSmallChangesAndReloads)
{
    Ref<QVSaveGame> game = newGame();
    Ref<QVBuildingModel> road = place("RoadDef", "road_dirt", 4, 4);
    road->setGridOrientation(QVBuildingModel::kOrientationLeft);
    EXPECT_EQ(road->gridOrientation(), QVBuildingModel::kOrientationRight) << "a road keeps its orientation";
    // Cleared first, so that the flag can be set again by nothing but the next call.
    road->markClean();
    road->setGridLocation(4, 4);
    EXPECT_FALSE(road->isDirty()) << "the same place again is no change";

    // Removed and added back, a building gets a new id.
    int64_t first = road->buildingId();
    // The expected id is first + 1 because the road was the last building to receive one. Its old
    // number is not reused, and another placement in between would shift the result.
    game->town()->removeBuildingFromCity(*road);
    game->town()->addBuildingToCity(*road);
    EXPECT_EQ(road->buildingId(), first + 1);

    // A landmark is saved under the plain building name and reloads as a landmark,
    // with its id and its task bound to it.
    Ref<QVLandmarkModel> landmark = firstLandmark(*game->town());
    ASSERT_TRUE(landmark);
    // The task is started before persisting so that the record contains one to bind again.
    ASSERT_TRUE(landmark->internalStartTask(QVTaskDef::definition("task_100")));
    platform::Value record = LPersistableObjectArchiver::persist(platform::Value(Ref<platform::Object>(landmark)));
    EXPECT_EQ(record.get("__class__").stringValue(), "QVBuildingModel");
    auto loaded = LPersistableObjectLoader::load(record).value().objectAs<QVLandmarkModel>();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->buildingId(), landmark->buildingId());
    // The raw pointers are compared: the task must point to the reloaded landmark, not to the
    // original, which is still alive here.
    EXPECT_EQ(loaded->activeTask()->taskDelegate().get(), loaded.get());
}

TEST_F(Model_TownRules, TheBuildingThatCompletesNextIsTheEarlierOfEquals)
{
    Ref<QVSaveGame> game = newGame();
    Ref<QVBuildingModel> a = place("RoadDef", "road_dirt", 1, 1);
    Ref<QVBuildingModel> b = place("RoadDef", "road_dirt", 2, 1);
    Ref<QVBuildingModel> c = place("RoadDef", "road_dirt", 3, 1);
    // The clock stands still during the three starts, so b and c finish at the same moment and a
    // later. The tie goes to b, which was placed first.
    a->internalStartTask(QVTaskDef::definition("task_100"));
    b->internalStartTask(QVTaskDef::definition("task_10"));
    c->internalStartTask(QVTaskDef::definition("task_10"));
    std::vector<Ref<QVBuildingModel>> roads;
    // The last argument is filled by the call with the buildings of the class, not just the one
    // returned; that is why it ends up with five roads.
    Ref<QVBuildingModel> next = game->town()->nextBuildingToComplete_desiredClass_buildingDef_allBuildings<QVRoadModel>(
        "TaskDef", nullptr, roads);
    EXPECT_EQ(next, b);
    EXPECT_EQ(roads.size(), 5u) << "the two starting roads and the three placed";
}

TEST_F(Model_TownRules, AGridGrownInAnUpdateAddsThePlotsOfTheNewColumns)
{
    // The two far plots start at column 30 and are 10 wide, so they cover columns 30 to 39 and fit
    // only once the grid is 40 wide. The list omits exp_south_1, which the saved town still has.
    loadDefinitions(R"([
      {"def_type": "TownExpansionDef", "def_identifier": "exp_far_1", "start_x": 30, "start_y": 0, "size": 10},
      {"def_type": "TownExpansionDef", "def_identifier": "exp_far_2", "start_x": 30, "start_y": 10, "size": 10},
      {"def_type": "TownGridDef", "def_identifier": "default_city", "city_width": 40, "city_height": 30,
       "expansions": ["exp_east_1", "exp_far_1", "exp_far_2"]}])");
    // A version-2 town: laid out for 30 x 30, with the east plot and one plot that left the grid.
    std::string text = R"({"__class__": "QVTown", "__version__": 2, "town_id": 1000, "next_building_id": 3,
        "buildings": [
          {"__class__": "CityExpansion", "__version__": 3, "building_id": 1, "building_def_id": "exp_east_1",
           "building_def_type": "TownExpansionDef", "iso_location_x": 20, "iso_location_y": 0, "expnVis": true},
          {"__class__": "CityExpansion", "__version__": 3, "building_id": 2, "building_def_id": "exp_south_1",
           "building_def_type": "TownExpansionDef", "iso_location_x": 0, "iso_location_y": 20}]})";
    Ref<QVTownModel> town = LPersistableObjectLoader::load(*platform::parseJSON(text)).value().objectAs<QVTownModel>();
    ASSERT_TRUE(town);
    // Loading alone keeps the old width although the definition already says 40. Growing the grid
    // and exchanging the plots is left to didDeserialize().
    EXPECT_EQ(town->gridWidth(), 30);
    town->didDeserialize(0);
    EXPECT_EQ(town->gridWidth(), 40);
    // A visible plot is written with "+" and a hidden one with "~", so one comparison covers which
    // plots exist, their order and their visibility.
    std::vector<std::string> plots;
    for (const Ref<QVTownExpansion>& plot : town->getAllBuildingsOfClass<QVTownExpansion>())
        plots.push_back(plot->buildingDefReference()->definitionIdentifier() + (plot->visibleExpansion() ? "+" : "~"));
    // exp_far_1 is closed in by the east plot, exp_far_2 and two edges; exp_far_2 borders open land.
    EXPECT_EQ(plots, (std::vector<std::string> { "exp_east_1+", "exp_far_1~", "exp_far_2+" }));
}

TEST_F(Model_TownRules, DelightDecaysAddsUpAndStartsItsCooldownWhenItRanOut)
{
    Ref<QVSaveGame> game = newGame();
    Ref<QVPetModel> pip = game->stable()->petForPetDefIdentifier("pet_pip");
    double start = now();
    pip->delightEventOccurred();
    pip->delightEventOccurred();
    EXPECT_FLOAT_EQ(pip->currentDelight(), 50) << "twice in one second";
    // Starting the cooldown also uses up the 50 collected so far: the event after it begins again
    // at 25, as the 5 left ten minutes later shows.
    pip->startDelightCooldown();
    EXPECT_FALSE(pip->canGoIntoDelightState());
    m_clock.advance(60);
    EXPECT_TRUE(pip->canGoIntoDelightState());

    start = now();
    pip->delightEventOccurred(); // 25, decaying 2 a minute
    m_clock.advance(600);
    // Ten minutes at 2 a minute take 20 from the 25. Five minutes more would give -5, and the
    // value stops at 0.
    EXPECT_FLOAT_EQ(pip->currentDelight(), 5);
    m_clock.advance(300);
    EXPECT_FLOAT_EQ(pip->currentDelight(), 0);
    pip->updateDelightState();
    // 25 at 2 a minute lasts 12.5 minutes, or 750 seconds. The update comes at 900 seconds, yet
    // the cooldown is dated back to the moment the delight reached 0.
    EXPECT_DOUBLE_EQ(pip->delightCooldownStartTime(), start + 750) << "when the delight ran out";
    m_clock.advance(3600);
    pip->delightEventOccurred();
    EXPECT_FLOAT_EQ(pip->currentDelight(), 25) << "no negative rest";
}

TEST_F(Model_TownRules, ThePetArrivalNoticeNamesTheHouseReadyFirst)
{
    Ref<QVSaveGame> game = newGame();
    // Adds a new pet and gives it a cottage of its own at column x; construction is started
    // separately, so the test controls the times.
    auto house = [&](const char* pet, float x) {
        Ref<QVPetModel> newPet = game->stable()->addNewPet(def("PetDef", pet));
        auto built = dynamicRefCast<QVHousingModel>(place("HousingDef", "house_cottage", x, 1));
        built->setOwner(newPet->petId());
        return built;
    };
    Ref<QVHousingModel> first = house("pet_mo", 1);
    Ref<QVHousingModel> second = house("pet_kiki", 3);
    first->startConstructionTask();
    second->startConstructionTask();
    // The starting house is built already; only these two are under construction.
    EXPECT_EQ(game->stable()->getLocalNotificationData().get("6").objectAs<QVHousingModel>(), first) << "equal times";
    // Cancelled and started again five seconds later, the first house now finishes after the
    // second.
    first->stopAndCancelProductTask();
    m_clock.advance(5);
    first->startConstructionTask();
    platform::Value data = game->stable()->getLocalNotificationData();
    EXPECT_EQ(data.get("6").objectAs<QVHousingModel>(), second) << "the second is ready sooner";
    EXPECT_FALSE(data.contains("0"));
}

TEST_F(Model_TownRules, DreamTitlesAreSingularForOneStepAndForOneShotDreams)
{
    Ref<QVSaveGame> game = newGame();
    Ref<QVPetModel> mo = game->stable()->addNewPet(def("PetDef", "pet_mo"));
    std::vector<std::string> keys;
    for (const Ref<QVDreamModel>& dream : mo->getAllDreams())
        keys.push_back(dream->dreamTitleKey());
    // The order matters as well as the names: the code below relies on the decoration dream coming
    // first.
    EXPECT_EQ(keys,
        (std::vector<std::string> { "pet.dream.type.DreamDecorationDef.title.plural",
            "pet.dream.type.DreamExpansionDef.title.singular", "pet.dream.type.DreamCollectDef.title.plural",
            "pet.dream.type.DreamVacationDef.title.singular" }));
    Ref<QVDreamModel> trees = mo->getAllDreams().front();
    EXPECT_EQ(trees->checkMarkImageNameForCurrentState(), "");
    // The cast is unchecked and holds only while the first dream is an incremental one. It needs 2
    // steps, so adding 5 stops at 2 and completes it, which brings up the check mark.
    static_cast<QVIncrementalDreamModel&>(*trees).incrementProgress(5);
    EXPECT_EQ(static_cast<QVIncrementalDreamModel&>(*trees).progress(), 2) << "never past the steps needed";
    EXPECT_EQ(trees->checkMarkImageNameForCurrentState(), "Icon_CheckMarkYellow");
}
