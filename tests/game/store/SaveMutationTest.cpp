// The saved-game mutation run over a played save (the tree qv-town saves): each node
// removed, nulled, made huge, negative or of the wrong type, one at a time, and each
// damaged save played for two hours of game time and saved again. A damaged save
// may be set aside or repaired, never abort the game or save a file that does not
// read back. The fuzz target qv_savegame_mutation_fuzz runs combinations of these.

#include "StoreGameFixture.h"

#include "fuzz/SaveMutation.h"

#include "base/core/LLocalFileManager.h"
#include "base/core/LLogger.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGameLoader.h"
#include "game/store/services/QVStoreRewardServices.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>

class SaveMutationTest : public StoreGameFixture {
protected:
    SaveMutationTest()
    {
        QVStoreRewardServices::registerServices();
        m_rewardScreen = savemutation::payPostedRewards();
        // Thousands of repairs are logged; the console copy only slows the run.
        m_console = LLogger::sharedLogger().reporterNamed("Console");
        LLogger::sharedLogger().removeReporterNamed("Console");
    }
    ~SaveMutationTest() override
    {
        if (m_console)
            LLogger::sharedLogger().addReporter_withName(*m_console, "Console");
        platform::NotificationCenter::defaultCenter().removeObserver(*m_rewardScreen);
        platform::Services::remove<QVRewardServices>();
    }

    static platform::Value playedSave()
    {
        platform::Expected<std::string> text
            = platform::readTextFile(testsupport::sourceTreePath("tests/game/model/saved/fixtures/played-save.json"));
        platform::Expected<platform::Value> tree
            = text ? platform::parseJSON(*text) : platform::Expected<platform::Value>(text.error());
        EXPECT_TRUE(tree.hasValue());
        return tree ? *tree : platform::Value();
    }

    Ref<platform::Object> m_rewardScreen;
    Ref<LLogReporter> m_console;
};

// One run per kind of damage, so that the runs spread over the test shards. The
// fuzz target plays each save for two hours; here a minute of game time (several
// auto-saves and task ticks) keeps the whole set quick.
class SaveMutationKindTest : public SaveMutationTest, public ::testing::WithParamInterface<savemutation::Mutation> { };

TEST_P(SaveMutationKindTest, EveryNodeOfAPlayedSaveDamagedPlaysAndSavesAGameThatReadsBack)
{
    const platform::Value save = playedSave();
    std::string why;
    ASSERT_EQ(savemutation::playSave(platform::toJSON(save), why, 60), savemutation::Outcome::Played) << why;
    const std::vector<savemutation::Path> paths = savemutation::nodePaths(save);
    ASSERT_GT(paths.size(), 300u);
    size_t played = 0;
    for (const savemutation::Path& path : paths) {
        platform::Value tree = save;
        savemutation::mutate(tree, path, GetParam());
        savemutation::Outcome outcome = savemutation::playSave(platform::toJSON(tree), why, 60);
        EXPECT_NE(outcome, savemutation::Outcome::Failed) << savemutation::pathText(path) << ": " << why;
        played += outcome == savemutation::Outcome::Played;
    }
    // Most damage is repaired in place; a save is set aside only when a record it
    // cannot do without is unusable.
    EXPECT_GT(played, paths.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SaveMutationKindTest, ::testing::ValuesIn(savemutation::kAllMutations),
    [](const ::testing::TestParamInfo<savemutation::Mutation>& info) {
        std::string name = savemutation::mutationName(info.param);
        std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
        return name == "1" ? std::string("minusOne") : name;
    });

namespace {

// The text with the first `from` replaced by `to`.
std::string replacedOnce(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

// A save of valid JSON that holds no player the game can put in use is set aside (kept,
// never deleted) and the game starts fresh, from the file and from the server's copy
// alike: before, each loaded and the start aborted at "Local player was nil!", at every
// start, and a fresh install adopted the server's copy and died the same way.
TEST_F(SaveMutationTest, ASaveWithoutAPlayerModelIsSetAsideAndTheGameStartsFresh)
{
    const platform::Value save = playedSave();
    const platform::Value town = save["models"]["town"];
    struct Case {
        const char* name;
        std::function<void(platform::Value& tree)> damage;
    };
    const auto models = [](std::function<void(platform::Value&)> change) {
        return [change](platform::Value& tree) {
            platform::Value list = tree["models"];
            change(list);
            tree.set("models", list);
        };
    };
    const auto player = [&](std::function<void(platform::Value&)> change) {
        return models([change](platform::Value& list) {
            platform::Value record = list["player"];
            change(record);
            list.set("player", record);
        });
    };
    const Case cases[] = {
        { "no models", [](platform::Value& tree) { tree.remove("models"); } },
        { "models not a record", [](platform::Value& tree) { tree.set("models", platform::Value::array()); } },
        { "no player", models([](platform::Value& list) { list.remove("player"); }) },
        { "a player that is a number", models([](platform::Value& list) { list.set("player", 7); }) },
        { "a player without __class__", player([](platform::Value& record) { record.remove("__class__"); }) },
        { "a player of an unknown __class__",
            player([](platform::Value& record) { record.set("__class__", "QVNoSuchModel"); }) },
        { "a player of another model's __class__",
            player([](platform::Value& record) { record.set("__class__", "QVPetStableModel"); }) },
        { "the town in the player's place", models([&](platform::Value& list) { list.set("player", town); }) },
    };
    const std::filesystem::path folder = LLocalFileManager::getInstance().rootPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Value tree = save;
        c.damage(tree);
        const std::string text = platform::toJSON(tree);

        // The save file: set aside unchanged, no game from it.
        std::string why;
        EXPECT_EQ(savemutation::playSave(text, why, 1), savemutation::Outcome::SetAside) << why;
        platform::Expected<std::string> kept
            = platform::readTextFile(folder / (std::string(QVSaveGame::kSaveFileName) + ".damaged-1"));
        ASSERT_TRUE(kept.hasValue());
        EXPECT_EQ(*kept, text) << "kept as it was";

        // The server's copy: no copy, so a fresh install starts a new game.
        platform::Value reply = platform::Value::dictionary({ { "data",
            platform::Value::array({ platform::Value::dictionary({ { "revision", 4 }, { "value", text } }) }) } });
        EXPECT_FALSE(QVSaveGameLoader::serverCopyFromReply(reply));
        platform::Expected<QVSaveGameLoader::Choice> choice
            = QVSaveGameLoader::chooseSaveGame(nullptr, { QVSaveGameLoader::serverCopyFromReply(reply), false }, 42);
        ASSERT_TRUE(choice.hasValue());
        EXPECT_TRUE(choice->isNewGame);
        QVSaveGameLoader::useChoice(*choice, 42);
        EXPECT_TRUE(QVPlayerModel::localPlayer()) << "the start puts a player in use";
        QVSaveGame::setLocalSaveGame(nullptr);
        LGameTimer::resetSharedTimer();
        platform::RunLoop::main().reset();
    }
}

// A pet's saved home and business are building ids: one naming another kind of building
// is dropped with a log line when the save is read, and the game plays on. A business
// naming a landmark aborted at "Pet's business is not a building!" while the pet's
// dreams were made.
TEST_F(SaveMutationTest, APetWhoseHomeOrBusinessIsAnotherKindOfBuildingLosesItAndPlays)
{
    // Without the dreams' records the dreams are made anew as the save is read, and the
    // business dream asks for the pet's business.
    platform::Value tree = playedSave();
    platform::Value models = tree["models"];
    platform::Value stable = models["stable"];
    stable.remove("dfst");
    models.set("stable", stable);
    tree.set("models", models);
    const std::string save = platform::toJSON(tree);
    struct Case {
        const char* name;
        std::string text;
        const char* logged;
    };
    // Building 1 is the airport, a landmark; 14 is a house, 13 the bakery.
    const Case cases[] = {
        { "a business that is a landmark", replacedOnce(save, "\"bbid\":13", "\"bbid\":1"),
            "Pet 100 was saved with business 1, which is no business in the town; dropped" },
        { "a business that is a house", replacedOnce(save, "\"bbid\":13", "\"bbid\":14"),
            "Pet 100 was saved with business 14, which is no business in the town; dropped" },
        { "a business that is not there", replacedOnce(save, "\"bbid\":13", "\"bbid\":9999"),
            "Pet 100 was saved with business 9999, which is no business in the town; dropped" },
        // The player's patch from the first model version makes the pets' dreams before
        // the stable is read (found by the saved-game fuzz target).
        { "a home that is a landmark", replacedOnce(save, "\"hbid\":12", "\"hbid\":2"),
            "Pet 100 was saved with home 2, which is no house; dropped" },
        { "a home that is a business", replacedOnce(save, "\"hbid\":12", "\"hbid\":13"),
            "Pet 100 was saved with home 13, which is no house; dropped" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<testsupport::LogLines> log = makeRef<testsupport::LogLines>();
        LLogger::sharedLogger().addReporter_withName(*log, "PetReferences");
        std::string why;
        EXPECT_EQ(savemutation::playSave(c.text, why, 60), savemutation::Outcome::Played) << why;
        LLogger::sharedLogger().removeReporterNamed("PetReferences");
        EXPECT_TRUE(log->mentions(c.logged)) << c.logged;
    }
}

// The saved-game fuzz target's find: a save whose player carries a patch from the first
// model version, which makes a pet's missing dreams before the stable is read; the pet's
// business names a landmark. It aborted at "Pet's business is not a building!".
TEST_F(SaveMutationTest, ThePlayersPatchAskingForAPetsLandmarkBusinessDoesNotAbort)
{
    platform::Expected<std::string> text = platform::readTextFile(
        testsupport::sourceTreePath("tests/fuzz/corpus/savegame/pet-business-asked-by-player-patch"));
    ASSERT_TRUE(text.hasValue());
    std::string why;
    EXPECT_NE(savemutation::playSave(*text, why, 60), savemutation::Outcome::Failed) << why;
}
