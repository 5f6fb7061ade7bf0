// Saved data is outside data: records that name the wrong definition and numbers at
// the edge of their range are refused or repaired while loading, and the arithmetic
// on them saturates instead of wrapping.

#include "TownModelsFixture.h"

#include "base/core/LPersistableObjectLoader.h"
#include "game/model/saved/QVDreamModel.h"
#include "game/model/saved/QVPetDefStats.h"
#include "game/model/saved/QVPlayerModel.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

// Gives the tests a way to save a valid game, damage chosen values in its tree and load the
// result, so that each test states only the damage and the expected repair.
class Model_SavedDataLimits : public TownModelsFixture {
protected:
    // The game's saved tree, changed by the test, loaded and put in use as at start.
    Ref<QVSaveGame> reload(const Ref<QVSaveGame>& game, const std::function<void(platform::Value&)>& change)
    {
        // Going through JSON text gives the change a tree of its own, holding what a saved file
        // could hold.
        platform::Value tree = platform::parseJSON(game->archiveJSON()).value();
        // The old game is taken out of use before the changed tree is loaded, and the new one is
        // put in its place before it is finalised, so finalising finds the loaded game as the
        // local one.
        QVSaveGame::setLocalSaveGame(nullptr);
        change(tree);
        Ref<QVSaveGame> loaded = LPersistableObjectLoader::load(tree).value().objectAs<QVSaveGame>();
        EXPECT_TRUE(loaded);
        if (!loaded)
            return {};
        QVSaveGame::setLocalSaveGame(loaded);
        loaded->finalizeSaveGame(false);
        return loaded;
    }
    // Sets a value at a path of dictionary keys.
    static void setAt(platform::Value& tree, std::vector<std::string> path, platform::Value value)
    {
        // The path must hold at least one key, as front() on an empty vector is undefined.
        std::string key = path.front();
        if (path.size() == 1) {
            tree.set(key, std::move(value));
            return;
        }
        // Takes the child out, changes it and puts it back at each level, so the change reaches
        // the root even where a lookup yields a copy. For models, player, xp, the xp is set first,
        // then player is stored in models, then models in the tree.
        platform::Value child = tree[key];
        setAt(child, std::vector<std::string>(path.begin() + 1, path.end()), std::move(value));
        tree.set(key, std::move(child));
    }
};

} // namespace

TEST_F(Model_SavedDataLimits, PetStatisticsNamingNoOrAnotherPetAreRepairedOrRefusedNotFatal)
{
    Ref<QVSaveGame> game = newGame();
    ASSERT_TRUE(game->stable()->addNewPet(def("PetDef", "pet_mo")));
    // The starting point for the checks below: pet_pip has two real dreams before the two false
    // items are appended.
    ASSERT_EQ(game->stable()->petDefStats().at("pet_pip")->totalDreamCount(), 2);
    Ref<QVSaveGame> loaded = reload(game, [](platform::Value& tree) {
        platform::Value pip = tree["models"]["stable"]["dfst"]["pet_pip"];
        // Asserted so that the test can't pass on a record that never had the key under this name.
        ASSERT_TRUE(pip.remove("pdef"));
        // Among its dreams, items that are none: a text and a record of another class.
        platform::Value dreams = pip["pdrm"];
        dreams.append("not a dream");
        dreams.append(platform::parseJSON(R"({"f": 1, "__class__": "QVFlags", "__version__": 3})").value());
        pip.set("pdrm", dreams);
        setAt(tree, { "models", "stable", "dfst", "pet_pip" }, pip);
        setAt(tree, { "models", "stable", "dfst", "pet_mo", "pdef" }, "pet_pip");
    });
    ASSERT_TRUE(loaded);
    const auto& stats = loaded->stable()->petDefStats();
    // Without a definition: given the one it is kept under, its dreams kept (and only they).
    ASSERT_TRUE(stats.contains("pet_pip"));
    EXPECT_EQ(stats.at("pet_pip")->petDef()->definitionIdentifier(), "pet_pip");
    // Four items were in the record; the text and the QVFlags record are left out and the two
    // dreams remain.
    EXPECT_EQ(stats.at("pet_pip")->totalDreamCount(), 2);
    // Naming another pet: refused, and made afresh for its own pet.
    ASSERT_TRUE(stats.contains("pet_mo"));
    EXPECT_EQ(stats.at("pet_mo")->petDef()->definitionIdentifier(), "pet_mo");
    // Four is the count of a fresh entry for pet_mo, so the refused record left nothing behind.
    EXPECT_EQ(stats.at("pet_mo")->totalDreamCount(), 4);
    // A repair counts as a change, so the game is marked as needing to be saved.
    EXPECT_TRUE(loaded->isDirty());
}

TEST_F(Model_SavedDataLimits, BuildingIdsBeyondTheIdRangeAreDroppedAndTheNextIdAlwaysFits)
{
    struct Case {
        const char* name;
        int64_t buildingId; // given to the town's first building
        int64_t nextId;
        size_t dropped;
    };
    const Case cases[] = {
        { "a building at the 64-bit limit", kInt64Max, kInt64Max, 1 },
        { "a counter at the 64-bit limit", 1, kInt64Max, 0 },
        { "a counter below the ids in use", 1, -5, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<QVSaveGame> game = newGame();
        size_t count = game->town()->buildings().size();
        // A second building is needed: in the first case the altered one is dropped, and the next
        // id then has to come from those that stay.
        ASSERT_GT(count, 1u);
        int64_t highestOther = 0;
        // Starts at 1 because building 0 is the one whose id the test overwrites.
        for (size_t i = 1; i < count; ++i)
            highestOther = std::max(highestOther, game->town()->buildings()[i]->buildingId());
        Ref<QVSaveGame> loaded = reload(game, [&](platform::Value& tree) {
            platform::Value town = tree["models"]["town"];
            platform::Value buildings = town["buildings"];
            platform::Value first = buildings[0];
            first.set("building_id", static_cast<long long>(c.buildingId));
            buildings.mutableArrayItems()[0] = first;
            town.set("buildings", buildings);
            town.set("next_building_id", static_cast<long long>(c.nextId));
            setAt(tree, { "models", "town" }, town);
        });
        ASSERT_TRUE(loaded);
        Ref<QVTownModel> town = loaded->town();
        EXPECT_EQ(town->buildings().size(), count - c.dropped);
        // The same result is expected in all three cases, so the saved counter does not decide it.
        // If the other buildings went up to 7, the next id would be 8, whether the record said -5
        // or the 64-bit limit.
        EXPECT_EQ(town->nextBuildingId(), highestOther + 1);
        Ref<QVBuildingModel> added = place("TownDecorationDef", "deco_tree", 2, 2);
        EXPECT_EQ(added->buildingId(), highestOther + 1);
        // Takes this case's game out of use before the next one creates its own.
        QVSaveGame::setLocalSaveGame(nullptr);
    }
}

TEST_F(Model_SavedDataLimits, PlayerAmountsAreBoundedWhenLoadedAndSaturateWhenChanged)
{
    Ref<QVSaveGame> game = newGame();
    Ref<QVSaveGame> loaded = reload(game, [](platform::Value& tree) {
        // Leaves room for just 5 more, so the grant of 2147483647 further down would wrap if it
        // were simply added.
        setAt(tree, { "models", "player", "xp" }, static_cast<long long>(kInt64Max - 5));
        setAt(tree, { "models", "player", "soft_cash" }, static_cast<long long>(kInt64Max - 5));
        setAt(tree, { "models", "player", "hard_cash" }, -7);
        setAt(tree, { "models", "player", "level" }, std::numeric_limits<int32_t>::max());
    });
    ASSERT_TRUE(loaded);
    Ref<QVPlayerModel> player = loaded->player();
    EXPECT_EQ(player->hardCash(), 0) << "a negative balance is no balance";
    EXPECT_EQ(player->level(), QVPlayerModel::kHighestLevel);

    player->grantXP(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(player->xp(), kInt64Max);
    EXPECT_EQ(player->level(), QVPlayerModel::kHighestLevel);
    player->modifySoftCash(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(player->softCash(), kInt64Max);
    player->modifyHardCash(-1);
    // Zero is the lower bound only while loading: a change in play may take the balance below it,
    // here from 0 to -1.
    EXPECT_EQ(player->hardCash(), -1);
    // One above the lowest value, so taking 10 away would pass the limit by 9; the balance stops
    // at the limit.
    player->setHardCash(std::numeric_limits<int64_t>::min() + 1);
    player->modifyHardCash(-10);
    EXPECT_EQ(player->hardCash(), std::numeric_limits<int64_t>::min());
}
