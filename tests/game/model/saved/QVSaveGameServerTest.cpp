// The saved game against the real local game server: uploads with revisions, the
// refusal that teaches the server's revision, the start-up choice and the background
// save.

#include "base/network/ServerConnectionFixture.h"

#include "ModelTestFixture.h"
#include "UnprivilegedScope.h"

#include "base/core/LLogger.h"
#include "base/network/QVUserConnection.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGameBackgroundTask.h"
#include "game/model/saved/QVSaveGameLoader.h"
#include "support/LogLines.h"

#include <algorithm>
#include <filesystem>

using namespace network_test;

namespace {

class SaveGameServerFixture : public ServerConnectionFixture {
protected:
    void SetUp() override
    {
        ServerConnectionFixture::SetUp();
        ModelWorld::setUp();
        ModelWorld::loadStandardDefinitions();
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey("org.example.quillvale.QV.lastServerSynch");
        ASSERT_EQ(login().finishedCalls, 1);
        userId = QVUserConnection::instance()->userId();
    }
    void TearDown() override
    {
        ModelWorld::reset();
        ModelWorld::removeSaveFile();
        ServerConnectionFixture::TearDown();
    }

    // One upload; true when its handler ran.
    bool synchronize(QVSaveGame& game, bool force)
    {
        bool finished = false;
        game.synchronizeToServer_didFinishHandler(force, [&finished] { finished = true; });
        return runUntil([&finished] { return finished; });
    }

    // The server's entry for the user as "data/get" answers it.
    platform::Value serverEntry()
    {
        platform::Value reply;
        bool done = false;
        LNetworkRequests::requestDataGet_finishedBlock_failedBlock(
            platform::Value::array({ QVSaveGame::modelKeyForPlayerId(userId) }),
            [&](const platform::Value& r) {
                reply = r;
                done = true;
            },
            [&](const platform::Error&) { done = true; });
        EXPECT_TRUE(runUntil([&done] { return done; }));
        return reply.get("data").at(0);
    }

    // Puts a copy on the server, accepted `writes` times (its revision then is `writes`).
    void putServerCopy(int writes, int64_t softCash)
    {
        Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(userId);
        game->player()->setSoftCash(softCash);
        for (int i = 0; i < writes; ++i)
            ASSERT_TRUE(synchronize(*game, true));
        ASSERT_EQ(game->storageRevision(), writes);
    }

    void writeLocalFile(int64_t softCash, const char* tutorial = "")
    {
        Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(userId);
        game->player()->setSoftCash(softCash);
        if (*tutorial)
            game->player()->startTutorialForKey(tutorial);
        ASSERT_TRUE(game->serializeToDisk(QVSaveGame::kSaveFileName));
    }

    platform::Expected<QVSaveGameLoader::Choice> loadForUser()
    {
        platform::Expected<QVSaveGameLoader::Choice> choice = QVSaveGameLoader::Choice {};
        bool done = false;
        QVSaveGameLoader::loadSaveGameForUser(userId, [&](const platform::Expected<QVSaveGameLoader::Choice>& c) {
            choice = c;
            done = true;
        });
        EXPECT_TRUE(runUntil([&done] { return done; }));
        return choice;
    }

    int64_t userId = 0;
};

class Model_SaveGameServer : public SaveGameServerFixture { };

} // namespace

TEST_F(Model_SaveGameServer, AnAcceptedUploadRaisesTheRevisionAndARefusalAdoptsTheListedOne)
{
    Ref<QVSaveGame> first = QVSaveGame::createDefaultSaveGameForPlayer(userId);
    ASSERT_TRUE(synchronize(*first, true));
    EXPECT_EQ(first->storageRevision(), 1);
    platform::Value entry = serverEntry();
    EXPECT_EQ(entry.get("revision").longLongValue(), 1);
    EXPECT_EQ(entry.get("type").stringValue(), "QVSaveGame");
    EXPECT_EQ(platform::parseJSON(entry.get("value").stringValue()).value(), first->archive());

    // A second device's copy, based on no server revision, is refused and learns it.
    Ref<QVSaveGame> second = QVSaveGame::createDefaultSaveGameForPlayer(userId);
    second->player()->setSoftCash(1234);
    ASSERT_TRUE(synchronize(*second, true));
    EXPECT_EQ(second->storageRevision(), 1);
    EXPECT_EQ(serverEntry().get("revision").longLongValue(), 1) << "nothing written";

    // The next upload goes through with the learnt revision: the client's tree wins.
    ASSERT_TRUE(synchronize(*second, true));
    EXPECT_EQ(second->storageRevision(), 2);
    entry = serverEntry();
    EXPECT_EQ(entry.get("revision").longLongValue(), 2);
    EXPECT_EQ(platform::parseJSON(entry.get("value").stringValue())
                  .value()
                  .get("models")
                  .get("player")
                  .get("soft_cash")
                  .intValue(),
        1234);
}

// A save the server refuses as it stands (past its 8 MiB limit: here a player model holding
// a 9 MiB message record) never stops the game: the save file keeps it whole, the refusal is
// logged once, the same save is not sent again (forced or not: the background save goes on
// and ends), a changed one of no smaller size waits, and once it shrinks below the server's
// limit the upload goes through and the synchronisation resumes.
TEST_F(Model_SaveGameServer, ASaveTooLargeForTheServerIsKeptAndNotSentAgainUntilItShrinks)
{
    const std::string bloat(9 << 20, 'm');
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(userId);
    QVSaveGame::setLocalSaveGame(game);
    game->player()->viewedDirectMessage(bloat);
    testsupport::LogLines log;
    LLogger::sharedLogger().addReporter_withName(log, "refused-save-test");
    struct Unregister {
        ~Unregister() { LLogger::sharedLogger().removeReporterNamed("refused-save-test"); }
    } unregister;
    auto dataSets = [&] {
        std::vector<std::string> paths = requestedPaths();
        return std::count_if(
            paths.begin(), paths.end(), [](const std::string& p) { return p.starts_with("data/set"); });
    };
    auto refusalLines = [&] {
        return std::count_if(log.lines.begin(), log.lines.end(),
            [](const std::string& line) { return line.starts_with("The server refused the save game"); });
    };

    control("DELETE", "requests");
    ASSERT_TRUE(synchronize(*game, true));
    EXPECT_EQ(dataSets(), 1);
    EXPECT_TRUE(game->uploadRefused());
    EXPECT_EQ(game->storageRevision(), 0);
    EXPECT_EQ(refusalLines(), 1);
    EXPECT_TRUE(serverEntry().isNull()) << "nothing written";

    // The game goes on saving on the device, every byte of it.
    game->player()->setSoftCash(4321);
    ASSERT_TRUE(game->persist());
    Ref<QVSaveGame> reread = QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->player()->softCash(), 4321);
    EXPECT_EQ(reread->archive(), game->archive());

    // The same save is not sent again, forced or not, nor by the background save, which ends.
    control("DELETE", "requests");
    ASSERT_TRUE(synchronize(*game, true));
    ASSERT_TRUE(synchronize(*game, false));
    Ref<QVSaveGameBackgroundTask> task = QVSaveGameBackgroundTask::startSaveGameBackgroundTask();
    EXPECT_TRUE(runUntil([&] { return task->finished(); }));
    // Changed but no smaller: it waits too.
    game->player()->setSoftCash(4322);
    ASSERT_TRUE(synchronize(*game, true));
    EXPECT_EQ(dataSets(), 0);
    EXPECT_EQ(refusalLines(), 1) << "said once";
    EXPECT_TRUE(game->uploadRefused());

    // Small again: sent at once, and accepted.
    game->setGameModel_forKey(QVPlayerModel::createDefaultPlayer(userId), "player");
    game->player()->setSoftCash(77);
    ASSERT_TRUE(synchronize(*game, true));
    EXPECT_EQ(dataSets(), 1);
    EXPECT_FALSE(game->uploadRefused());
    EXPECT_EQ(game->storageRevision(), 1);
    EXPECT_EQ(platform::parseJSON(serverEntry().get("value").stringValue())
                  .value()
                  .get("models")
                  .get("player")
                  .get("soft_cash")
                  .intValue(),
        77);
    EXPECT_EQ(refusalLines(), 1);
}

// Other failures are not taken for a refusal of the save: a dropped connection or a server
// fault of another kind leaves the next upload free to go.
TEST_F(Model_SaveGameServer, AFailedUploadIsNotTakenForARefusedSave)
{
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(userId);
    for (const char* action : { R"({"drop": "before-headers"})", R"({"fault": {"errorCode": "UNKNOWN_ERROR"}})" }) {
        SCOPED_TRACE(action);
        addRule(std::string(R"({"match": {"path": "data/set", "count": 1}, "action": )") + action + "}");
        ASSERT_TRUE(synchronize(*game, true));
        EXPECT_FALSE(game->uploadRefused());
    }
    EXPECT_EQ(game->storageRevision(), 0);
    ASSERT_TRUE(synchronize(*game, true));
    EXPECT_EQ(game->storageRevision(), 1);
}

TEST_F(Model_SaveGameServer, UploadsWithinTheSynchronisationIntervalAreSkippedAndStillFinishLater)
{
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(userId);
    ASSERT_TRUE(synchronize(*game, false)); // never synchronised: goes out
    EXPECT_EQ(game->storageRevision(), 1);
    control("DELETE", "requests");

    bool finished = false;
    game->synchronizeToServer_didFinishHandler(false, [&finished] { finished = true; });
    EXPECT_FALSE(finished) << "the handler runs later, from the main run loop";
    EXPECT_TRUE(runUntil([&finished] { return finished; }));
    EXPECT_EQ(game->storageRevision(), 1);
    EXPECT_TRUE(requestedPaths().empty());

    // After loading, only an existing save file is sent.
    QVSaveGame::setLocalSaveGame(game);
    bool sent = false;
    game->persistToServerWithFinishedHandler([&sent] { sent = true; });
    drainMainLoop();
    EXPECT_FALSE(sent) << "no file: nothing sent, no handler";
}

TEST_F(Model_SaveGameServer, ASaveFileThatCanNeitherBeReadNorSetAsideFailsTheLoadAndIsKept)
{
    putServerCopy(1, 222);
    writeLocalFile(111);
    const std::filesystem::path file
        = std::filesystem::path(LLocalFileManager::getInstance().rootPath()) / QVSaveGame::kSaveFileName;
    namespace fs = std::filesystem;
    fs::permissions(file, fs::perms::none);
    fs::permissions(file.parent_path(),
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec);
    platform::Expected<QVSaveGameLoader::Choice> choice = QVSaveGameLoader::Choice {};
    {
        UnprivilegedScope scope(file.parent_path());
        if (!scope.ready())
            GTEST_SKIP() << "cannot give up root's rights to test an unreadable file";
        choice = loadForUser();
    }
    // Neither the server copy nor a new game: either would be saved over the player's file.
    ASSERT_FALSE(choice);
    EXPECT_EQ(choice.error().domain, QVSaveGameErrorDomain);
    EXPECT_EQ(choice.error().code, QVSaveGameLoader::LocalFileUnusable);
    EXPECT_FALSE(QVSaveGame::localSaveGame());
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    Ref<QVSaveGame> kept = QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->player()->softCash(), 111);
}

namespace {

struct ChoiceCase {
    const char* name;
    bool localFile;
    int serverWrites; // 0: no server copy
    bool requestFails;
    const char* localTutorial; // the intro tutorial makes the player require a new game
    QVSaveGameLoader::Source source;
    int64_t revision;
    int64_t softCash; // of the game in use: 111 local, 222 server, 500 new
};

void PrintTo(const ChoiceCase& c, std::ostream* out)
{
    *out << c.name;
}

class Model_SaveGameStartupChoice : public SaveGameServerFixture, public ::testing::WithParamInterface<ChoiceCase> { };

} // namespace

TEST_P(Model_SaveGameStartupChoice, ChoosesBetweenTheFileAndTheServerCopy)
{
    const ChoiceCase& c = GetParam();
    if (c.serverWrites > 0)
        putServerCopy(c.serverWrites, 222);
    if (c.localFile)
        writeLocalFile(111, c.localTutorial);
    if (c.requestFails)
        addRule(R"({"match": {"path": "data/get"}, "action": {"drop": "before-headers"}})");

    platform::Expected<QVSaveGameLoader::Choice> loaded = loadForUser();
    if (c.source == QVSaveGameLoader::Source::None) {
        // Nothing to go on: the load fails, nothing is in use and no file is made.
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().domain, QVSaveGameErrorDomain);
        EXPECT_FALSE(QVSaveGame::localSaveGame());
        EXPECT_FALSE(LLocalFileManager::getInstance().fileExists(QVSaveGame::kSaveFileName));
        return;
    }
    ASSERT_TRUE(loaded) << loaded.error().description();
    const QVSaveGameLoader::Choice& choice = *loaded;
    ASSERT_TRUE(choice.saveGame);
    EXPECT_EQ(choice.source, c.source);
    EXPECT_EQ(choice.isNewGame, c.source == QVSaveGameLoader::Source::NewGame);
    EXPECT_EQ(choice.saveGame->storageRevision(), c.revision);
    EXPECT_EQ(choice.saveGame->player()->softCash(), c.softCash);
    EXPECT_EQ(QVSaveGame::localSaveGame(), choice.saveGame);
    EXPECT_EQ(choice.saveGame->playerId(), userId);

    // The first upload is accepted, except from a copy that could not learn the
    // server's revision: that one is refused once, learns it, and then goes through.
    ASSERT_TRUE(synchronize(*choice.saveGame, true));
    if (c.requestFails && c.serverWrites > 0) {
        EXPECT_EQ(choice.saveGame->storageRevision(), c.serverWrites);
        ASSERT_TRUE(synchronize(*choice.saveGame, true));
        EXPECT_EQ(choice.saveGame->storageRevision(), c.serverWrites + 1);
    } else {
        EXPECT_EQ(choice.saveGame->storageRevision(), c.revision + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Model_SaveGameStartupChoice,
    ::testing::Values(ChoiceCase { "LocalOnly", true, 0, false, "", QVSaveGameLoader::Source::LocalFile, 0, 111 },
        ChoiceCase { "ServerOnly", false, 3, false, "", QVSaveGameLoader::Source::ServerCopy, 3, 222 },
        ChoiceCase { "Both", true, 2, false, "", QVSaveGameLoader::Source::LocalFile, 2, 111 },
        ChoiceCase { "Neither", false, 0, false, "", QVSaveGameLoader::Source::NewGame, 0, 500 },
        ChoiceCase { "RequestFailedWithFile", true, 2, true, "", QVSaveGameLoader::Source::LocalFile, 0, 111 },
        ChoiceCase { "RequestFailedWithoutFile", false, 2, true, "", QVSaveGameLoader::Source::None, 0, 0 },
        ChoiceCase {
            "PlayerRequiresNewGame", true, 2, false, "intro_tutorial_m3", QVSaveGameLoader::Source::NewGame, 2, 500 }),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

namespace {

class RecordingApplication final : public QVBackgroundTaskHost {
public:
    uint32_t beginBackgroundTaskWithExpirationHandler(std::function<void()> handler) override
    {
        expire = std::move(handler);
        return 7;
    }
    void endBackgroundTask(uint32_t taskId) override { ended.push_back(taskId); }
    int32_t activeTaskId() const override { return 3; }

    std::function<void()> expire;
    std::vector<uint32_t> ended;
};

} // namespace

TEST_F(Model_SaveGameServer, TheBackgroundSaveWritesUploadsAndEndsExactlyOnce)
{
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(userId);
    QVSaveGame::setLocalSaveGame(game);
    Ref<RecordingApplication> application = makeRef<RecordingApplication>();
    platform::Services::set<QVBackgroundTaskHost>(application);
    Ref<QVSaveGameBackgroundTask> task = QVSaveGameBackgroundTask::startSaveGameBackgroundTask();
    EXPECT_TRUE(LLocalFileManager::getInstance().fileExists(QVSaveGame::kSaveFileName)) << "written though clean";
    EXPECT_FALSE(game->isDirty());
    EXPECT_EQ(task->activeTaskId(), 3);
    EXPECT_EQ(QVSaveGameBackgroundTask::runningTasks().size(), 1u);
    EXPECT_TRUE(runUntil([&] { return task->finished(); }));
    EXPECT_EQ(game->storageRevision(), 1);
    application->expire(); // the platform's time runs out afterwards: nothing more
    EXPECT_EQ(application->ended, (std::vector<uint32_t> { 7 }));
    EXPECT_TRUE(QVSaveGameBackgroundTask::runningTasks().empty());
}

TEST_F(Model_SaveGameServer, WithoutTheApplicationTheBackgroundSaveStillWritesAndUploads)
{
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(userId);
    QVSaveGame::setLocalSaveGame(game);
    Ref<QVSaveGameBackgroundTask> task = QVSaveGameBackgroundTask::startSaveGameBackgroundTask();
    EXPECT_TRUE(LLocalFileManager::getInstance().fileExists(QVSaveGame::kSaveFileName));
    EXPECT_EQ(task->bgTaskId(), 0u);
    EXPECT_TRUE(runUntil([&] { return task->finished(); }));
    EXPECT_EQ(game->storageRevision(), 1);
    EXPECT_TRUE(QVSaveGameBackgroundTask::runningTasks().empty());
}
