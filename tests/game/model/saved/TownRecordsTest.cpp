/*
 * Turns saved-game JSON into models and checks what they answer and what they write back. The
 * tests of damaged, least-form and version-0 records share one path: parse the text, load the tree
 * as a QVSaveGame, make it the local save game, run finalizeSaveGame(false), then ask the town,
 * stable and player. The round-trip tests leave out the last two steps and compare the archive
 * with the fixture file that was read. Small string helpers build the records, so that a case
 * shows just the fields it adds or leaves out.
 */
#include "TownModelsFixture.h"

#include "base/core/LPersistableObjectArchiver.h"
#include "game/model/saved/QVAirportModel.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVDreamModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVLandmarkModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVTaskModel.h"
#include "game/model/saved/QVTownExpansion.h"
#include "platform/foundation/FileUtil.h"

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace {

class Model_TownRecords : public TownModelsFixture {
protected:
    // Loads a saved game whose town and stable records are given as JSON, and runs
    // the post-load passes as a start-up does.
    Ref<QVSaveGame> loadGame(const std::string& town, const std::string& stable)
    {
        // The town and stable texts are spliced in as they are, so each must be one complete JSON
        // object. The two braces at the end close "models" and the save game itself.
        std::string text = R"({"__class__": "QVSaveGame", "__version__": 3, "playerId": 42, "models": {
            "player": {"__class__": "QVPlayerModel", "__version__": 3},
            "town": )"
            + town + R"(, "stable": )" + stable + "}}";
        platform::Expected<platform::Value> tree = platform::parseJSON(text);
        // This has to be an EXPECT: an ASSERT returns without a value, which does not compile in a
        // function that returns a Ref. The whole text goes into the message because it is
        // assembled from several helpers.
        EXPECT_TRUE(tree.hasValue()) << text;
        Ref<QVSaveGame> game = LPersistableObjectLoader::load(*tree).value().objectAs<QVSaveGame>();
        QVSaveGame::setLocalSaveGame(game);
        game->finalizeSaveGame(false);
        return game;
    }
};

// `extra` follows the closing bracket of the buildings, so it must start with a comma or be empty.
// The default puts the id counter at 50, above the small ids the cases use; passing "" leaves the
// counter out of the record altogether.
std::string townOf(const std::string& buildings, const std::string& extra = R"(, "next_building_id": 50)")
{
    return R"({"__class__": "QVTown", "__version__": 3, "town_id": 1000, "town_grid_width": 30,
        "town_grid_height": 30, "buildings": [)"
        + buildings + "]" + extra + "}";
}

// `pets` is a comma-separated run of pet records, and "" gives an empty array. The counter of 200
// stays above the pet ids used here, 101 and 102.
std::string stableOf(const std::string& pets)
{
    return R"({"__class__": "QVPetStableModel", "__version__": 3, "pets": {"__class__": "QVArrayModel",
        "__version__": 3, "objectClassName": "QVPetModel", "nextObjectId": 200, "array": [)"
        + pets + "]}}";
}

// The plain record has no "coKey". A case that wants an occupant adds it through `extra`, with the
// leading comma, as in `, "coKey": 101`.
std::string houseRecord(long long id, const std::string& extra)
{
    return R"({"__class__": "QVHousingModel", "__version__": 3, "town_id": 1000, "building_id": )" + std::to_string(id)
        + R"(, "building_def_id": "house_cottage", "building_def_type": "HousingDef")" + extra + "}";
}

// The plain record has no "hbid", so passing "" as `extra` gives a pet that does not say where it
// lives.
std::string petRecord(long long id, const std::string& def, const std::string& extra)
{
    return R"({"__class__": "QVPetModel", "__version__": 3, "objectId": )" + std::to_string(id)
        + R"(, "pet_def_identifier": ")" + def + R"(", "mvin": 2)" + extra + "}";
}

// One row of the table: the name labels its failures, the two texts go to loadGame(), and `check`
// runs on the game after the post-load passes.
struct DamagedRecord {
    const char* name;
    std::string town;
    std::string stable;
    std::function<void(QVSaveGame&)> check;
};

} // namespace

// Saves are outside data: each damaged record loads with a sound default.
TEST_F(Model_TownRecords, DamagedRecordsLoadWithSoundDefaults)
{
    const DamagedRecord cases[] = {
        { "a house without \"coKey\" is empty, not occupied by pet 0", townOf(houseRecord(3, "")), stableOf(""),
            [](QVSaveGame& game) {
                auto house = dynamicRefCast<QVHousingModel>(game.town()->buildingForId(3));
                ASSERT_TRUE(house);
                EXPECT_EQ(house->currentOccupantId(), QVHousingModel::kNoOccupant);
                EXPECT_FALSE(house->occupant());
            } },
        { "a town without \"next_building_id\" gives ids above every id in use",
            townOf(houseRecord(3, "") + "," + houseRecord(9, ""), ""), stableOf(""),
            [](QVSaveGame& game) {
                // The ids in use are 3 and 9 and the record holds no counter, so the next id is 9
                // + 1 = 10.
                EXPECT_EQ(game.town()->nextBuildingId(), 10);
                Ref<QVBuildingModel> added = QVBuildingModel::createForBuildingDef(
                    LGameDefinitionProxy::proxyForType_andIdentifier("LandmarkDef", "landmark_airport"));
                game.town()->addBuildingToCity(*added);
                // The building takes the very number that nextBuildingId() gave before it was
                // added.
                EXPECT_EQ(added->buildingId(), 10);
            } },
        { "a stale \"next_building_id\" is raised above the ids in use",
            townOf(houseRecord(3, ""), R"(, "next_building_id": 2)"), stableOf(""),
            [](QVSaveGame& game) { EXPECT_EQ(game.town()->nextBuildingId(), 4); } },
        { "a pet without \"hbid\" finds the house that names it", townOf(houseRecord(3, R"(, "coKey": 101)")),
            stableOf(petRecord(101, "pet_pip", "")),
            [](QVSaveGame& game) {
                // Just the house's side of the link was saved: house 3 names pet 101 in "coKey".
                // The load has to fill in the pet's side from it.
                Ref<QVPetModel> pet = game.stable()->petForPetId(101);
                ASSERT_TRUE(pet);
                EXPECT_EQ(pet->homeBuildingId(), 3);
                EXPECT_FALSE(pet->hasDreamHouse()) << "asked without an assertion";
            } },
        { "a pet without \"hbid\" and without a house is not assigned to house 0", townOf(""),
            stableOf(petRecord(101, "pet_pip", "")),
            [](QVSaveGame& game) {
                // Unlike the row before, no house names this pet, so nothing can supply the
                // missing id. It has to count as unassigned, not as a 0 that looks like a building
                // id.
                Ref<QVPetModel> pet = game.stable()->petForPetId(101);
                ASSERT_TRUE(pet);
                EXPECT_FALSE(pet->wasAssignedToHome());
                EXPECT_FALSE(pet->hasDreamHouse());
            } },
        { "a pet whose house is missing answers without an assertion", townOf(""),
            stableOf(petRecord(101, "pet_pip", R"(, "hbid": 77)")),
            [](QVSaveGame& game) {
                // The town has no buildings, so 77 leads nowhere. The pet keeps a home id that
                // cannot be resolved, and its queries must cope with the null house.
                Ref<QVPetModel> pet = game.stable()->petForPetId(101);
                EXPECT_FALSE(pet->hasDreamHouse());
                EXPECT_FALSE(pet->getHomeBuilding());
            } },
        { "a pet without \"chkn\" has no check-in", townOf(""), stableOf(petRecord(101, "pet_mo", R"(, "hbid": -1)")),
            [](QVSaveGame& game) { EXPECT_FALSE(game.stable()->petForPetId(101)->petCheckin()); } },
        { "two pets of one definition load, counted once, with a log line", townOf(""),
            stableOf(petRecord(101, "pet_pip", R"(, "hbid": -1)") + "," + petRecord(102, "pet_pip", R"(, "hbid": -1)")),
            [](QVSaveGame& game) {
                // Both records stay in the list while the count for their definition is 1, so the
                // counts cannot be used as a tally of the pets after such a load.
                EXPECT_EQ(game.stable()->pets().size(), 2u);
                EXPECT_EQ(game.stable()->petCounts().at("pet_pip"), 1);
            } },
        { "64-bit ids stay whole",
            townOf(houseRecord(1099511627781LL, R"(, "coKey": 4294967396)"), R"(, "next_building_id": 1099511627782)"),
            stableOf(""),
            [](QVSaveGame& game) {
                // The building id is 2^40 + 5 and the occupant id is 2^32 + 100. Cut to 32 bits
                // anywhere on the way they would turn into 5 and 100, which look like ordinary
                // ids.
                auto house = dynamicRefCast<QVHousingModel>(game.town()->buildingForId(1099511627781LL));
                ASSERT_TRUE(house);
                EXPECT_EQ(house->currentOccupantId(), 4294967396LL);
                // Writing the house out again checks the other direction, since an id can be read
                // whole and still be narrowed when it is persisted.
                platform::Value record
                    = LPersistableObjectArchiver::persist(platform::Value(Ref<platform::Object>(house)));
                EXPECT_EQ(record.get("building_id").longLongValue(), 1099511627781LL);
                EXPECT_EQ(record.get("coKey").longLongValue(), 4294967396LL);
            } },
    };
    for (const DamagedRecord& row : cases) {
        SCOPED_TRACE(row.name);
        Ref<QVSaveGame> game = loadGame(row.town, row.stable);
        // An ASSERT here leaves the test and skips the remaining rows. One that fails inside
        // `check` returns from that lambda alone, and the loop goes on.
        ASSERT_TRUE(game);
        row.check(*game);
        // Cleared after each row so that the next load does not start with this row's game as the
        // local one.
        QVSaveGame::setLocalSaveGame(nullptr);
    }
}

TEST_F(Model_TownRecords, AnEmptyExpansionListOffersNoClearing)
{
    // The empty list is loaded before newGame(), so it is in place when the game and its plots are
    // created.
    loadDefinitions(R"([{"def_type": "GameplayDefaultDef", "def_identifier": "default", "expansion_data": []}])");
    Ref<QVSaveGame> game = newGame();
    Ref<QVTownExpansion> plot = game->town()->getAllBuildingsOfClass<QVTownExpansion>().front();
    EXPECT_EQ(plot->getUpgradeStoreObjectIdentifier(), "");
    EXPECT_FALSE(plot->nextLevelDef());
    EXPECT_FALSE(plot->canUpgrade());
    // Called although canUpgrade() has just said no: the call itself must refuse and leave no task
    // behind.
    plot->beginUpgrade();
    EXPECT_FALSE(plot->activeTask());
}

// A save file written before these models (least-form records, no "coKey" and no
// "next_building_id") loads whole and keeps its cottage.
TEST_F(Model_TownRecords, ASaveFileOfTheLeastFormRecordsStillLoads)
{
    // The fixtures are found from the parent of the content folder. QV_CONTENT_DIR must not end in
    // a slash, because parent_path() would then remove the slash and not the folder.
    platform::Expected<std::string> text = platform::readTextFile(std::filesystem::path(QV_CONTENT_DIR).parent_path()
        / "tests" / "game" / "model" / "saved" / "fixtures" / "least-form-save.json");
    ASSERT_TRUE(text.hasValue());
    platform::Expected<platform::Value> tree = platform::parseJSON(*text);
    ASSERT_TRUE(tree.hasValue());
    Ref<QVSaveGame> game = LPersistableObjectLoader::load(*tree).value().objectAs<QVSaveGame>();
    ASSERT_TRUE(game);
    QVSaveGame::setLocalSaveGame(game);
    game->finalizeSaveGame(false);
    EXPECT_EQ(game->player()->xp(), 15);
    Ref<QVTownModel> town = game->town();
    EXPECT_EQ(town->townId(), 1000);
    auto cottage = dynamicRefCast<QVHousingModel>(town->buildingForId(1));
    ASSERT_TRUE(cottage);
    EXPECT_EQ(cottage->buildingDefReference()->definitionIdentifier(), "house_cottage");
    EXPECT_EQ(cottage->gridLocation().x, 12);
    EXPECT_EQ(cottage->currentOccupantId(), QVHousingModel::kNoOccupant);
    // The first half keeps a missing task from being dereferenced; the test then fails instead of
    // crashing.
    EXPECT_TRUE(cottage->activeTask() && cottage->activeTask()->readyForCompletion());
    // The record has no grid size: the grid's plots are laid out around the cottage,
    // with ids after it.
    EXPECT_EQ(town->numberOfExistingExpansions(), 5);
    // A set keeps one of several equal ids, so its size matches the number of buildings just when
    // all ids differ.
    std::set<int64_t> ids;
    for (const Ref<QVBuildingModel>& building : town->buildings()) {
        EXPECT_LT(building->buildingId(), town->nextBuildingId());
        ids.insert(building->buildingId());
    }
    EXPECT_EQ(ids.size(), town->buildings().size()) << "no id collision with the cottage";
    EXPECT_TRUE(game->stable()->pets().empty());
}

// A saved game as the game writes it (compact) loads into models that write it again
// byte for byte, as text and as a tree; the played save of an older build (pretty,
// without the newer models' fields) loads and is written as that same file.
TEST_F(Model_TownRecords, ASavedGameLoadsAndIsWrittenAgainByteForByte)
{
    std::filesystem::path fixtures
        = std::filesystem::path(QV_CONTENT_DIR).parent_path() / "tests" / "game" / "model" / "saved" / "fixtures";
    // This text is the expected output for both files in the loop, so played-save.json has to
    // describe the same game as saved-by-game.json. Changing one fixture means changing the other.
    platform::Expected<std::string> saved = platform::readTextFile(fixtures / "saved-by-game.json");
    ASSERT_TRUE(saved.hasValue());
    for (const char* name : { "saved-by-game.json", "played-save.json" }) {
        SCOPED_TRACE(name);
        platform::Expected<std::string> text = platform::readTextFile(fixtures / name);
        ASSERT_TRUE(text.hasValue());
        platform::Expected<platform::Value> tree = platform::parseJSON(*text);
        ASSERT_TRUE(tree.hasValue());
        // There is no finalizeSaveGame() here: the post-load passes can change models, as the
        // version-0 test shows, and the comparison is about loading and writing alone.
        platform::Expected<platform::Value> loaded = LPersistableObjectLoader::load(*tree);
        ASSERT_TRUE(loaded.hasValue()) << loaded.error().description();
        Ref<QVSaveGame> game = loaded->objectAs<QVSaveGame>();
        ASSERT_TRUE(game);
        EXPECT_EQ(game->town()->buildings().size(), 15u);
        EXPECT_EQ(game->stable()->pets().size(), 2u);
        // The text writer and the tree writer are checked separately, because each has to produce
        // the same key order and number forms as the file.
        EXPECT_EQ(game->archiveJSON(), *saved);
        EXPECT_EQ(platform::toJSON(game->archive()), *saved);
    }
}

// Models of one load kept after their game went away (a building and its task, a pet)
// stay whole while the next loads reuse the memory the game's other models left, and
// the loads after it are written byte for byte.
TEST_F(Model_TownRecords, ModelsKeptFromAReleasedGameStayWholeWhileLaterLoadsReuseItsMemory)
{
    std::filesystem::path fixtures
        = std::filesystem::path(QV_CONTENT_DIR).parent_path() / "tests" / "game" / "model" / "saved" / "fixtures";
    platform::Expected<std::string> saved = platform::readTextFile(fixtures / "saved-by-game.json");
    ASSERT_TRUE(saved.hasValue());
    // Each call parses the text anew and builds a separate set of models. The game is not made the
    // local one, since the returned Ref has to be its last owner for the release below.
    auto load = [&] {
        platform::Expected<platform::Value> loaded = LPersistableObjectLoader::load(*platform::parseJSON(*saved));
        EXPECT_TRUE(loaded.hasValue());
        return loaded->objectAs<QVSaveGame>();
    };
    Ref<QVBuildingModel> keptBuilding;
    Ref<QVTaskModel> keptTask;
    Ref<QVPetModel> keptPet;
    std::string buildingText, petText;
    // A weak reference can tell that the game has gone without keeping it alive.
    Weak<QVSaveGame> released;
    {
        Ref<QVSaveGame> first = load();
        ASSERT_TRUE(first);
        released = first;
        for (const Ref<QVBuildingModel>& building : first->town()->buildings()) {
            // There is no break, so the last building with a task is the one kept.
            if (building->activeTask())
                keptBuilding = building;
        }
        ASSERT_TRUE(keptBuilding);
        keptTask = keptBuilding->activeTask();
        keptPet = first->stable()->pets().front();
        // These texts are taken while the game is still alive and serve as the reference for the
        // later rounds.
        buildingText = LPersistableObjectArchiver::persistJSON(platform::Value(Ref<platform::Object>(keptBuilding)));
        petText = LPersistableObjectArchiver::persistJSON(platform::Value(Ref<platform::Object>(keptPet)));
    }
    // Neither the kept building, its task nor the pet may own the game. If one did, the game would
    // survive and the rounds below would have none of its memory to reuse.
    EXPECT_TRUE(released.expired());
    // Rounds 0 and 1 check the building of the first load. Round 2 checks the one taken in round
    // 1, whose own game is released when that round ends. The pet stays the first load's
    // throughout.
    for (int round = 0; round < 3; ++round) {
        Ref<QVSaveGame> again = load();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->archiveJSON(), *saved);
        EXPECT_EQ(LPersistableObjectArchiver::persistJSON(platform::Value(Ref<platform::Object>(keptBuilding))),
            buildingText);
        EXPECT_EQ(LPersistableObjectArchiver::persistJSON(platform::Value(Ref<platform::Object>(keptPet))), petText);
        EXPECT_EQ(keptBuilding->activeTask(), keptTask);
        // The building taken over in round 1 may have no task, and then the comparison above holds
        // with null on both sides.
        if (keptTask)
            EXPECT_TRUE(keptTask->taskFlags());
        // The first kept building goes while a later game lives; one of that game's is kept.
        if (round == 1) {
            keptBuilding = again->town()->buildings().back();
            buildingText
                = LPersistableObjectArchiver::persistJSON(platform::Value(Ref<platform::Object>(keptBuilding)));
            keptTask = keptBuilding->activeTask();
        }
    }
}

// A version-0 game: the player's old vacation goals become completed vacation dreams.
TEST_F(Model_TownRecords, AVersionZeroGameTurnsFinishedVacationGoalsIntoVacationDreams)
{
    // The 0 stands on the player and the stable records; the save game, the town and the single
    // pets say version 3.
    std::string player = R"({"__class__": "QVPlayerModel", "__version__": 0, "tstk": 20, "glmn": {
        "compIds": {"dream_mo_beach": true}}})";
    // Pet 101 and house 3 name each other, while pet 102 has no "hbid" and no house. In a
    // version-3 stable such a pet stays, as the damaged-record table shows; here it has to leave.
    std::string stable = R"({"__class__": "QVPetStableModel", "__version__": 0, "pets": {"__class__": "QVArrayModel",
        "__version__": 3, "objectClassName": "QVPetModel", "nextObjectId": 200, "array": [)"
        + petRecord(101, "pet_mo", R"(, "hbid": 3)") + "," + petRecord(102, "pet_pip", "") + "]}}";
    std::string text = R"({"__class__": "QVSaveGame", "__version__": 3, "playerId": 42, "models": {"player": )" + player
        + R"(, "town": )" + townOf(houseRecord(3, R"(, "coKey": 101)")) + R"(, "stable": )" + stable + "}}";
    Ref<QVSaveGame> game = LPersistableObjectLoader::load(*platform::parseJSON(text)).value().objectAs<QVSaveGame>();
    ASSERT_TRUE(game);
    QVSaveGame::setLocalSaveGame(game);
    game->finalizeSaveGame(false);
    Ref<QVPetModel> mo = game->stable()->petForPetId(101);
    ASSERT_TRUE(mo);
    ASSERT_EQ(mo->getVacationDreams().size(), 1u);
    // The finished goal arrives as a dream whose reward is still to be collected.
    EXPECT_TRUE(mo->getVacationDreams().front()->awaitingCollection());
    EXPECT_TRUE(QVPlayerModel::hasPetsWithVacationDreams());
    // The old stable's pet that never had a house leaves, back to the inventory.
    EXPECT_FALSE(game->stable()->petForPetId(102));
    // The whole list is compared, so handing the pet back twice would fail as well.
    EXPECT_EQ(services->inventory, (std::vector<std::string> { "pet_pip" }));
}

// The airport's record is kept though the train station does its work: it schedules
// nothing and a ready task is no concern of it.
TEST(Model_Airport, TheAirportRecordAnswersItsIdsAndDoesNothing)
{
    QVAirportModel airport;
    // The argument is a null Ref, so the call must not touch it. The airport also stands alone
    // here, with no game or fixture behind it.
    airport.schedulePetArrival(Ref<platform::Object>());
    EXPECT_EQ(airport.townId(), 0);
    EXPECT_EQ(airport.playerId(), 0);
    EXPECT_EQ(airport.airportId(), 0);
}
