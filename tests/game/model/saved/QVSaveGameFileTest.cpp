/*
 * Tests how a whole game is written to disk, read back and chosen at start. A game is made with
 * default models, taken into use as the local game and changed through its player or town; persist
 * then writes it if it is dirty, while serializeToDisk writes it in any case, and
 * deserializeFromDisk or readSaveFile brings it back. The tests share one save file name in the
 * local folder, which the fixture empties first, along with the local game and the game timer.
 * Faults are made with real files, folders, links and permissions, and for the crash test with a
 * replaced rename.
 */
#include "ModelTestFixture.h"
#include "UnprivilegedScope.h"

#include "game/model/saved/QVLandmarkModel.h"
#include "game/model/saved/QVTownModel.h"

#include "base/core/LLocalFileManager.h"
#include "game/model/definitions/QVTaskDef.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGameLoader.h"
#include "game/model/saved/QVTaskModel.h"
#include "game/model/saved/QVTownModel.h"
#include "platform/foundation/ValueStorage.h"
#include "support/TraceCapture.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// The crash test needs a process that dies after the new save is on disk but before it
// is renamed into place. This executable's rename() forwards to the C library, except
// in a child that asked to be killed right there.
namespace {
// Set in the forked child alone; fork gives the child its own copy of memory, so the test process
// keeps false and its renames work.
std::atomic<bool> g_killAtRename { false };
}

// extern "C" gives it the unmangled name, so calls to rename link to it and not to the C library.
// It goes on through renameat with the current folder, which has the same effect; calling rename
// here would recurse without end.
extern "C" int rename(const char* from, const char* to)
{
    // SIGKILL cannot be caught, so no handler, destructor or flush runs, as in a sudden death of
    // the process.
    if (g_killAtRename.load())
        ::raise(SIGKILL);
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace {

fs::path localFolder()
{
    return LLocalFileManager::getInstance().rootPath();
}
fs::path saveFilePath()
{
    return localFolder() / QVSaveGame::kSaveFileName;
}

// A file that is missing or cannot be opened reads as an empty string and raises no error.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class Model_SaveGameFile : public ModelTestFixture {
protected:
    Model_SaveGameFile()
    {
        loadStandardDefinitions();
        // What earlier tests left must go: the tests check whether the save file exists and expect
        // the first damaged copy to be number 1.
        for (const fs::directory_entry& entry : fs::directory_iterator(localFolder()))
            fs::remove_all(entry.path());
        platform::Services::set<QVModelAnalyticsServices>(makeRef<RecordingModelAnalytics>(
            [this](const std::string& category, const std::string& action, const std::optional<std::string>&,
                const std::optional<std::string>& value) {
                analytics.push_back(category + "/" + action + "/" + value.value_or("-"));
            }));
    }

    // A created game is not in use by itself; setLocalSaveGame makes it the one that the static
    // accessors return. The game comes back clean, with nothing to write.
    Ref<QVSaveGame> newGameInUse(int64_t playerId = 42)
    {
        Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(playerId);
        QVSaveGame::setLocalSaveGame(game);
        return game;
    }

    std::vector<std::string> analytics;
};

} // namespace

TEST_F(Model_SaveGameFile, ANewGameHoldsTheSixModelsAndIsNotInUse)
{
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
    EXPECT_EQ(game->models().keys(),
        (std::vector<std::string> { "player", "town", "stable", "inventory", "trainStation", "appStore" }));
    EXPECT_EQ(game->player()->playerId(), 42);
    EXPECT_EQ(game->storageRevision(), 0);
    EXPECT_FALSE(QVSaveGame::localSaveGame());
    EXPECT_EQ(QVSaveGame::modelKeyForPlayerId(42), "qv.savegame.42");
    EXPECT_EQ(game->modelKey(), "qv.savegame.42");
    EXPECT_EQ(QVSaveGame::simplePetsDataSource(), platform::Value::dictionary({ { "player_level", 1 } }));
    QVSaveGame::setLocalSaveGame(game);
    EXPECT_EQ(QVSaveGame::localPlayer(), game->player());
    EXPECT_EQ(QVSaveGame::localTown(), game->town());
}

TEST_F(Model_SaveGameFile, TheFileIsWrittenOnlyWhenDirtyAndIsByteIdenticalAfterALoadAndResave)
{
    Ref<QVSaveGame> game = newGameInUse();
    game->persist();
    EXPECT_FALSE(fs::exists(saveFilePath())) << "a clean game writes nothing";

    // The change is made in the player, yet the game reports itself dirty, so persist has to see
    // the state of its models. 12 experience is enough for level 1.
    game->player()->grantXP(12);
    EXPECT_TRUE(game->isDirty());
    game->persist();
    EXPECT_FALSE(game->isDirty());
    std::string first = readFile(saveFilePath());
    ASSERT_FALSE(first.empty());
    game->persist();
    EXPECT_EQ(readFile(saveFilePath()), first);

    Ref<QVSaveGame> loaded = QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->player()->level(), 1);
    EXPECT_EQ(loaded->playerId(), 42);
    EXPECT_EQ(loaded->storageRevision(), 0) << "the file holds no revision";
    // The time of the save is part of the file. The test clock stands still here, so the second
    // write holds the same time and can match byte for byte.
    EXPECT_EQ(loaded->lastSaveTS(), m_clock.wallTime());
    // serializeToDisk does not ask for a dirty game, so this really writes the file again.
    ASSERT_TRUE(loaded->serializeToDisk(QVSaveGame::kSaveFileName));
    EXPECT_EQ(readFile(saveFilePath()), first) << "nothing changed, so not a byte changes";
}

// The file's tree goes all at once after a load: what the models keep of it (a dictionary
// of completed tutorials with long keys, looked up by key, then written to; texts) are
// their own copies, and the game saves what it loaded.
TEST_F(Model_SaveGameFile, WhatTheModelsKeepOfALoadedFileOutlivesItsTreeAndSavesTheSame)
{
    Ref<QVSaveGame> game = newGameInUse();
    for (int i = 0; i < 40; ++i) {
        game->player()->startTutorialForKey("a tutorial longer than sixteen bytes " + std::to_string(i));
        game->player()->completeCurrentTutorial();
    }
    game->player()->startTutorialForKey("the tutorial under way, with a long name");
    ASSERT_TRUE(game->serializeToDisk(QVSaveGame::kSaveFileName));
    const std::string first = readFile(saveFilePath());

    Ref<QVSaveGame> loaded = QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName);
    ASSERT_TRUE(loaded);
    const platform::Value& completed = loaded->player()->completedTutorials();
    ASSERT_EQ(completed.size(), 40u);
    EXPECT_EQ(
        completed["a tutorial longer than sixteen bytes 33"].stringValue(), "a tutorial longer than sixteen bytes 33");
    EXPECT_EQ(loaded->player()->currentTutorialId(), "the tutorial under way, with a long name");
    ASSERT_TRUE(loaded->serializeToDisk(QVSaveGame::kSaveFileName));
    EXPECT_EQ(readFile(saveFilePath()), first);

    // Writing to the loaded dictionary makes 40 + 1 = 41 entries, the new one under the long name
    // that came from the file.
    loaded->player()->completeCurrentTutorial();
    EXPECT_EQ(loaded->player()->completedTutorials().size(), 41u);
    EXPECT_EQ(loaded->player()->completedTutorials()["the tutorial under way, with a long name"].stringView(),
        "the tutorial under way, with a long name");
    EXPECT_EQ(game->player()->completedTutorials().size(), 40u) << "the saved game is apart from the loaded one";
}

TEST_F(Model_SaveGameFile, AFailedWriteKeepsTheGameDirtyAndThePreviousFile)
{
    Ref<QVSaveGame> game = newGameInUse();
    game->markDirty();
    game->persist();
    std::string previous = readFile(saveFilePath());

    // A folder in the file's place makes every rename into place fail.
    fs::remove(saveFilePath());
    fs::create_directory(saveFilePath());
    game->player()->setSoftCash(1);
    testsupport::TraceCapture trace;
    game->persist();
    EXPECT_TRUE(game->isDirty()) << "cleared only after a write that succeeded";
    bool logged = false;
    for (const std::string& line : trace.lines())
        logged |= line.find("Failed to write save game!") != std::string::npos;
    EXPECT_TRUE(logged);

    fs::remove(saveFilePath());
    // The game stayed dirty, so a second call is enough to write once the folder is gone.
    game->persist();
    EXPECT_FALSE(game->isDirty());
    EXPECT_NE(readFile(saveFilePath()), previous);
}

TEST_F(Model_SaveGameFile, ADamagedFileIsSetAsideAndCountsAsNoLocalCopy)
{
    // Three kinds of damage: text that does not parse, a game whose parts cannot be loaded, and
    // valid JSON that is not a game.
    const std::string damaged[] = {
        "{\"__class__\": \"QVSaveGame\", \"models\": ", // cut short
        "{\"__class__\": \"QVSaveGame\", \"__version__\": 3, \"models\": {\"player\": null}}",
        "[1, 2, 3]",
    };
    int n = 0;
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        writeFile(saveFilePath(), text);
        EXPECT_FALSE(QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName));
        EXPECT_FALSE(fs::exists(saveFilePath()));
        // Copies set aside earlier stay in the folder, so the number goes up with each one:
        // .damaged-1, .damaged-2, .damaged-3.
        fs::path aside = localFolder() / (std::string(QVSaveGame::kSaveFileName) + ".damaged-" + std::to_string(++n));
        EXPECT_EQ(readFile(aside), text) << "kept, unchanged";
    }
    EXPECT_FALSE(QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName)) << "no file: no local copy";
}

TEST_F(Model_SaveGameFile, AnUnreadableEmptyOrFolderSaveFileIsSetAsideBeforeAnythingIsWritten)
{
    Ref<QVSaveGame> game = newGameInUse();
    game->player()->setSoftCash(321);
    ASSERT_TRUE(game->serializeToDisk(QVSaveGame::kSaveFileName));
    const std::string saved = readFile(saveFilePath());

    // make builds the obstacle, and kept checks that the copy still is that same thing. kept is
    // called twice, before and after the next save, so it must not change the copy.
    struct Case {
        const char* name;
        std::function<void()> make; // puts the unusable thing in the file's place
        bool unprivileged; // read as a user without the right to read it
        std::function<void(const fs::path& aside)> kept;
    };
    const Case cases[] = {
        { "no read permission",
            [&] {
                writeFile(saveFilePath(), saved);
                fs::permissions(saveFilePath(), fs::perms::none);
            },
            true, [&](const fs::path& aside) { EXPECT_EQ(readFile(aside), saved); } },
        { "a folder in its place",
            [&] {
                fs::create_directory(saveFilePath());
                writeFile(saveFilePath() / "inside", "x");
            },
            false, [&](const fs::path& aside) { EXPECT_EQ(readFile(aside / "inside"), "x"); } },
        { "empty", [&] { writeFile(saveFilePath(), ""); }, false,
            [&](const fs::path& aside) { EXPECT_EQ(fs::file_size(aside), 0u); } },
        // Once read until memory ran out (16.9 GB, then std::bad_alloc).
        { "a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", saveFilePath()); }, false,
            [&](const fs::path& aside) { EXPECT_EQ(fs::read_symlink(aside), "/dev/zero"); } },
    };
    // The folder is writable for the unprivileged reader, so it can rename the file.
    fs::permissions(localFolder(), fs::perms::all);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        // Starts as a value holding null, so that a result exists outside the branches; both of
        // them replace it.
        platform::Expected<Ref<QVSaveGame>> read = Ref<QVSaveGame>();
        if (c.unprivileged) {
            // The scope ends with this block, right after the read, so the checks and the clean-up
            // below are outside it.
            UnprivilegedScope scope(localFolder());
            if (!scope.ready())
                GTEST_SKIP() << "cannot give up root's rights to test an unreadable file";
            read = QVSaveGame::readSaveFile(QVSaveGame::kSaveFileName);
        } else {
            read = QVSaveGame::readSaveFile(QVSaveGame::kSaveFileName);
        }
        // Two answers must be kept apart: a value holding null means there is no local copy and a
        // new save may be written, while an error means the game on disk could not be judged and
        // must not be saved over.
        ASSERT_TRUE(read.hasValue()) << read.error().localizedDescription();
        EXPECT_FALSE(read.value()) << "counts as no local copy";
        EXPECT_FALSE(fs::exists(saveFilePath())) << "set aside before any save";
        fs::path aside = localFolder() / (std::string(QVSaveGame::kSaveFileName) + ".damaged-" + std::to_string(++n));
        ASSERT_TRUE(fs::exists(aside));
        // A rename keeps the mode, so the unreadable file is still unreadable under its new name;
        // owner rights are added to be able to look inside.
        fs::permissions(aside, fs::perms::owner_all, fs::perm_options::add);
        c.kept(aside);

        // The next save writes a new file and leaves the copy alone.
        game->markDirty();
        game->persist();
        EXPECT_FALSE(game->isDirty());
        ASSERT_TRUE(QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName));
        c.kept(aside);
        fs::remove(saveFilePath());
    }
    fs::permissions(localFolder(),
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec);
}

// Differs from the test before in the folder's rights: renaming needs write permission on the
// folder, not on the file, so without it the file can neither be read nor moved, and the answer
// has to be an error.
TEST_F(Model_SaveGameFile, AnUnreadableSaveFileThatCannotBeSetAsideIsAnErrorAndStaysAsItWas)
{
    Ref<QVSaveGame> game = newGameInUse();
    ASSERT_TRUE(game->serializeToDisk(QVSaveGame::kSaveFileName));
    const std::string saved = readFile(saveFilePath());
    fs::permissions(saveFilePath(), fs::perms::none);
    // The folder does not let the reader rename anything.
    fs::permissions(localFolder(),
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec);
    platform::Expected<Ref<QVSaveGame>> read = Ref<QVSaveGame>();
    {
        UnprivilegedScope scope(localFolder());
        if (!scope.ready())
            GTEST_SKIP() << "cannot give up root's rights to test an unreadable file";
        read = QVSaveGame::readSaveFile(QVSaveGame::kSaveFileName);
        // deserializeFromDisk gives null for an error too, so a caller that must tell an error
        // from a missing copy needs readSaveFile.
        EXPECT_FALSE(QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName));
    }
    ASSERT_FALSE(read.hasValue());
    EXPECT_EQ(read.error().domain, QVSaveGameFileErrorDomain);
    fs::permissions(saveFilePath(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(saveFilePath()), saved);
    for (const fs::directory_entry& entry : fs::directory_iterator(localFolder()))
        EXPECT_EQ(entry.path().filename(), QVSaveGame::kSaveFileName) << "no copy could be made";
}

// Running out of memory while reading the save says nothing of the file: it is an error
// (nothing may be saved over it), not a damaged file to set aside.
TEST_F(Model_SaveGameFile, ASaveReadWithoutEnoughMemoryIsAnErrorAndStaysWhereItIs)
{
    Ref<QVSaveGame> game = newGameInUse();
    game->player()->setSoftCash(321);
    ASSERT_TRUE(game->serializeToDisk(QVSaveGame::kSaveFileName));
    const std::string saved = readFile(saveFilePath());
    // One byte less than the file holds, so the text just exceeds the limit.
    platform::detail::limitJSONTextsForTesting(saved.size() - 1);
    platform::Expected<Ref<QVSaveGame>> read = QVSaveGame::readSaveFile(QVSaveGame::kSaveFileName);
    // Lifted before the first ASSERT: a failed one leaves the test at once, and the limit would
    // stay on for the tests after it.
    platform::detail::limitJSONTextsForTesting(SIZE_MAX);
    ASSERT_FALSE(read.hasValue());
    EXPECT_EQ(read.error().domain, QVSaveGameFileErrorDomain);
    EXPECT_EQ(read.error().code, ENOMEM);
    EXPECT_EQ(readFile(saveFilePath()), saved);
    for (const fs::directory_entry& entry : fs::directory_iterator(localFolder()))
        EXPECT_EQ(entry.path().filename(), QVSaveGame::kSaveFileName) << "nothing set aside";
    // With the limit gone the same file loads, which shows that the error said nothing about its
    // content.
    platform::Expected<Ref<QVSaveGame>> again = QVSaveGame::readSaveFile(QVSaveGame::kSaveFileName);
    ASSERT_TRUE(again.hasValue() && again.value());
    EXPECT_EQ(again.value()->player()->softCash(), 321);
}

// A saved game edited to hold 100,000 keys more in its record and in its player's: its
// keys were each compared with all those before them (52 s to load instead of 3); now
// it loads as any other, the keys it does not know left aside.
TEST_F(Model_SaveGameFile, ASaveWithAHundredThousandExtraKeysLoads)
{
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
    game->player()->setSoftCash(321);
    std::string text = game->archiveJSON();
    // Builds 50,000 members, each with a comma after it, so the text can go in front of a member
    // that is already there. It is used twice, which makes 100,000 keys.
    auto extraKeys = [](const char* prefix) {
        std::string keys;
        for (int i = 0; i < 50000; ++i)
            keys += "\"" + std::string(prefix) + std::to_string(i) + "\":" + std::to_string(i) + ",";
        return keys;
    };
    ASSERT_EQ(text.front(), '{');
    text.insert(1, extraKeys("extra"));
    size_t player = text.find("\"player\":{");
    ASSERT_NE(player, std::string::npos);
    // The text searched for is ten characters long, from its first quote to the brace, so player +
    // 10 lands just inside the player's record.
    text.insert(player + 10, extraKeys("more"));
    platform::Expected<Ref<QVSaveGame>> loaded = QVSaveGame::fromJSON(text);
    ASSERT_TRUE(loaded.hasValue()) << loaded.error().localizedDescription();
    ASSERT_TRUE(loaded.value());
    EXPECT_EQ(loaded.value()->player()->softCash(), 321);
}

TEST_F(Model_SaveGameFile, ASavedGameMissingAValueWrittenAsRequiredLoadsWithItsDefaultAndSaves)
{
    // One flipped bit in the file can drop a key; the first save must not then abort.
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
    // The running task gives the archived town an active_task to damage in the second case.
    Ref<QVLandmarkModel> building = makeRef<QVLandmarkModel>();
    game->town()->addBuildingToCity(*building);
    ASSERT_TRUE(building->internalStartTask(QVTaskDef::definition("task_10")));
    const platform::Value record = game->archive();
    struct Case {
        const char* name;
        std::function<void(platform::Value&)> damage;
    };
    const Case cases[] = {
        { "player without \"chkn\"",
            [](platform::Value& r) {
                // The parts are taken out, changed and set back from the inside outwards, so that
                // the change reaches r.
                platform::Value models = r.get("models");
                platform::Value player = models.get("player");
                player.remove("chkn");
                models.set("player", player);
                r.set("models", models);
            } },
        { "task without \"flags\"",
            [](platform::Value& r) {
                platform::Value models = r.get("models");
                platform::Value town = models.get("town");
                platform::Value building = town.get("buildings").at(0);
                platform::Value taskRecord = building.get("active_task");
                // ASSERT leaves just this lambda, not the test. The record would then be
                // undamaged, and the ASSERT_NE after the call stops the test.
                ASSERT_TRUE(taskRecord.isDictionary());
                taskRecord.remove("flags");
                building.set("active_task", taskRecord);
                town.set("buildings", platform::Value::array({ building }));
                models.set("town", town);
                r.set("models", models);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Value damaged = record;
        c.damage(damaged);
        ASSERT_NE(damaged, record);
        writeFile(saveFilePath(), platform::toJSON(damaged));
        Ref<QVSaveGame> loaded = QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName);
        ASSERT_TRUE(loaded);
        // The loaded game is put in use before it is finished, and after that it is marked and
        // saved, so the write covers what finalizeSaveGame did as well.
        QVSaveGame::setLocalSaveGame(loaded);
        loaded->finalizeSaveGame(false);
        loaded->markDirty();
        loaded->persist();
        EXPECT_FALSE(loaded->isDirty());
        platform::Value written = platform::parseJSON(readFile(saveFilePath())).value();
        EXPECT_TRUE(written.get("models").get("player").get("chkn").isDictionary());
        QVSaveGame::setLocalSaveGame(nullptr);
    }
}

TEST_F(Model_SaveGameFile, AVersionTwoRecordDropsThePostOffice)
{
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(5);
    platform::Value record = game->archive();
    // A current record is turned into an old one by lowering the version and adding the postOffice
    // model, so the other models are complete.
    record.set("__version__", 2);
    platform::Value models = record.get("models");
    models.set("postOffice", platform::Value::dictionary({ { "letters", 3 } }));
    record.set("models", models);
    const platform::Value original = record;
    Ref<QVSaveGame> loaded = LPersistableObjectLoader::load(record).value().objectAs<QVSaveGame>();
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->models().contains("postOffice"));
    EXPECT_TRUE(loaded->player());
    // The patch must not write to its input: the tree handed to the loader has to come out
    // unchanged.
    EXPECT_EQ(record, original);
    EXPECT_TRUE(QVSaveGame::QVSaveGamePatchToM3(original).get("models").contains("player"));
}

TEST_F(Model_SaveGameFile, AutoPersistWritesOnTheGameTimerWhileDirty)
{
    Ref<QVSaveGame> game = newGameInUse();
    game->enableAutoPersist(true);
    game->enableAutoPersist(true); // the timer ignores the second registration
    // Auto-persist is driven by the shared game timer, so the timer has to run for a write to
    // happen.
    LGameTimer::sharedTimer()->startTimer();
    game->player()->setHardCash(99);
    // Nothing after 4 seconds and a file after 4 + 1.5 = 5.5 puts the first write between these
    // two.
    runFor(4);
    EXPECT_FALSE(fs::exists(saveFilePath()));
    runFor(1.5);
    ASSERT_TRUE(fs::exists(saveFilePath()));
    EXPECT_FALSE(game->isDirty());
    fs::remove(saveFilePath());
    runFor(20);
    EXPECT_FALSE(fs::exists(saveFilePath())) << "a clean game is not written again";
    // One call switches it off although it was switched on twice. The game is then dirty for 20
    // seconds and still no file appears.
    game->enableAutoPersist(false);
    game->markDirty();
    runFor(20);
    EXPECT_FALSE(fs::exists(saveFilePath()));
}

TEST_F(Model_SaveGameFile, FinishingALoadRunsThePassesAStoredGameRestartsItsTasks)
{
    // A stored game with a running task inside the town.
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
    Ref<QVLandmarkModel> building = makeRef<QVLandmarkModel>();
    game->town()->addBuildingToCity(*building);
    ASSERT_TRUE(building->internalStartTask(QVTaskDef::definition("task_10")));
    platform::Value record = game->archive();
    // The game goes through archive and load, so the task in it comes from a record and does not
    // yet listen to the timer.
    Ref<QVSaveGame> stored = LPersistableObjectLoader::load(record).value().objectAs<QVSaveGame>();
    QVSaveGame::setLocalSaveGame(stored);
    // Counted after the load and before finalizeSaveGame, so the difference of 2 is due to that
    // call.
    size_t listeners = LGameTimer::sharedTimer()->listenerCount();
    stored->finalizeSaveGame(false);
    // The task listens again, and the player's gift tracker starts expiring its sent gifts.
    EXPECT_EQ(LGameTimer::sharedTimer()->listenerCount(), listeners + 2) << "the task listens again";
    EXPECT_TRUE(analytics.empty());

    Ref<QVSaveGame> fresh = newGameInUse(7);
    // With true the start of a new player is reported: level 0 goes out as 1 in the two level
    // reports, and a new-user report follows. The stored game above, finished with false, reported
    // nothing.
    fresh->finalizeSaveGame(true);
    EXPECT_EQ(analytics,
        (std::vector<std::string> {
            "Progression/LevelUp/1", "Progression/LevelUp_1/1", "Progression/NewUser_Other/Other" }));
}

TEST_F(Model_SaveGameFile, UpdatingThePlayerIdChangesTheGameAndItsPlayerOnlyWhenItDiffers)
{
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(0);
    testsupport::TraceCapture trace;
    // The same id is no change, so not even a trace line appears.
    game->updatePlayerId(0);
    EXPECT_TRUE(trace.lines().empty());
    game->updatePlayerId(77);
    EXPECT_EQ(game->playerId(), 77);
    EXPECT_EQ(game->player()->playerId(), 77);
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_NE(trace.lines()[0].find("QVSaveGame: Switching player id 0 -> 77"), std::string::npos);
    EXPECT_FALSE(game->isDirty());
}

TEST_F(Model_SaveGameFile, ACrashBetweenWriteAndRenameLeavesThePreviousSaveIntact)
{
    Ref<QVSaveGame> game = newGameInUse();
    game->markDirty();
    game->persist();
    const std::string previous = readFile(saveFilePath());

    // 35 experience brings level 2, which tells the new save from the previous one at level 0.
    game->player()->grantXP(35);
    // The child inherits the changed game, and persist there writes a complete temporary file
    // before it is killed.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        g_killAtRename = true;
        game->persist();
        ::_exit(0); // not reached: the write dies before its rename
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that reached _exit would end with status 0; death by SIGKILL shows that rename was
    // called.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child must die at the rename";

    EXPECT_EQ(readFile(saveFilePath()), previous);
    // The new save was complete on disk, only never put in place.
    auto leftover = [] {
        // Looks for the temporary file by the start of its name, so the test does not depend on
        // what follows tmp-.
        bool found = false;
        for (const fs::directory_entry& entry : fs::directory_iterator(localFolder()))
            found |= entry.path().filename().string().starts_with(".Quillvale_SaveGame_00.json.tmp-");
        return found;
    };
    EXPECT_TRUE(leftover());
    Ref<QVSaveGame> loaded = QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(leftover()) << "reading the save at start removes what the ended writer left";
    EXPECT_EQ(loaded->player()->level(), 0);
    // This process never lost its changes: its next save goes through.
    game->persist();
    EXPECT_EQ(QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName)->player()->level(), 2);
}

TEST_F(Model_SaveGameFile, DeveloperResetsDiscardTheChosenGameAndANewOneKeepsTheServerRevision)
{
    Ref<platform::UserDefaults> defaults = platform::UserDefaults::standardUserDefaults();
    // Builds a new copy for each call, so no choice works on a game that an earlier choice has
    // changed. Revision 9 marks what came from the server.
    auto serverCopy = [] {
        Ref<QVSaveGame> copy = QVSaveGame::createDefaultSaveGameForPlayer(42);
        copy->setStorageRevision(9);
        return QVSaveGameLoader::ServerAnswer { copy, false };
    };

    defaults->setBool_forKey(true, "reset_user_one_shot");
    QVSaveGameLoader::Choice once
        = *QVSaveGameLoader::chooseSaveGame(QVSaveGame::createDefaultSaveGameForPlayer(42), serverCopy(), 42);
    // Local and server games are both discarded, but revision 9 is carried over to the new game.
    EXPECT_TRUE(once.isNewGame);
    EXPECT_EQ(once.saveGame->storageRevision(), 9);
    EXPECT_FALSE(defaults->boolForKey("reset_user_one_shot")) << "a one-shot reset is spent";
    EXPECT_FALSE(
        QVSaveGameLoader::chooseSaveGame(QVSaveGame::createDefaultSaveGameForPlayer(42), serverCopy(), 42)->isNewGame);

    // A fresh install (no file, no server copy) spends it too: left armed, it would
    // wipe the game this start creates at some later start.
    defaults->setBool_forKey(true, "reset_user_one_shot");
    QVSaveGameLoader::Choice freshInstall = *QVSaveGameLoader::chooseSaveGame(nullptr, { nullptr, false }, 42);
    EXPECT_TRUE(freshInstall.isNewGame);
    EXPECT_FALSE(defaults->boolForKey("reset_user_one_shot"));
    defaults->setBool_forKey(true, "reset_user_one_shot");
    // The result is not needed here; the call alone has to clear the setting.
    QVSaveGameLoader::chooseSaveGame(nullptr, serverCopy(), 42);
    EXPECT_FALSE(defaults->boolForKey("reset_user_one_shot")) << "a server copy taken spends it too";

    defaults->setBool_forKey(true, "reset_user_always");
    // Asked twice, as this setting has to outlast a choice, unlike the one-shot.
    EXPECT_TRUE(QVSaveGameLoader::chooseSaveGame(nullptr, serverCopy(), 42)->isNewGame);
    EXPECT_TRUE(QVSaveGameLoader::chooseSaveGame(nullptr, serverCopy(), 42)->isNewGame);
    // Left in place, this setting would force a new game below and hide whether the damaged copy
    // led to one.
    defaults->removeObjectForKey("reset_user_always");

    // A damaged server copy is no copy: with no file either, a new game at revision 0.
    platform::Value reply = platform::Value::dictionary({ { "data",
        platform::Value::array({ platform::Value::dictionary(
            { { "revision", 4 }, { "value", "{\"__class__\": \"QVSaveGame\", \"models\": null}" } }) }) } });
    // models is null, so the game inside the reply cannot be loaded and the copy counts as
    // missing. Its revision 4 is lost with it, which is why the new game starts at 0.
    EXPECT_FALSE(QVSaveGameLoader::serverCopyFromReply(reply));
    QVSaveGameLoader::Choice fresh
        = *QVSaveGameLoader::chooseSaveGame(nullptr, { QVSaveGameLoader::serverCopyFromReply(reply), false }, 42);
    EXPECT_TRUE(fresh.isNewGame);
    EXPECT_EQ(fresh.saveGame->storageRevision(), 0);
}
