// Fuzzes the saved game's start: a save file of arbitrary bytes is read as the
// loading step reads it (set aside when damaged), and a game that loads is put in
// use, finished as a stored game and saved once, as the first auto-persist tick
// would. The same bytes are also tried as the server's copy. Nothing may abort: a
// damaged file is set aside, never a crash at the first save.
//
// Definitions: a packed content folder named by $QV_FUZZ_CONTENT (what
// quillvale-content writes; the seed saves of qv-save refer to its records), else a
// small built-in set. Files go to a temporary data root of the run's own (under
// $TMPDIR: a memory file system keeps the saves' flushes cheap).

#include "base/core/LGameTimer.h"
#include "base/core/LLocalFileManager.h"
#include "base/core/LLogger.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVSaveGameClasses.h"
#include "game/model/saved/QVSaveGameLoader.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/RunLoop.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kBuiltInDefinitions = R"([
  {"def_type": "GameplayDefaultDef", "def_identifier": "default",
   "seconds_to_auto_persist": 5, "minutes_to_server_data_synch": 10},
  {"def_type": "PlayerDefaultDef", "def_identifier": "default",
   "initial_xp": 0, "initial_soft_currency": 500, "initial_hard_currency": 10},
  {"def_type": "LevelCurveDef", "def_identifier": "default_level_curve", "level_entries": [
     {"xp_required": 0, "user_level": 1}, {"xp_required": 10, "user_level": 2}]},
  {"def_type": "TaskDef", "def_identifier": "task_10", "build_time_seconds": 10}
])";

platform::ManualClock* g_clock = nullptr;

void loadDefinitions()
{
    QVDefinitions::definitionSetup();
    if (const char* content = std::getenv("QV_FUZZ_CONTENT")) {
        auto loaded
            = LGameDefinition::loadDefinitionsFromFile((fs::path(content) / "GameplayResources.json.gz").string());
        if (loaded)
            return;
    }
    LGameDefinition::loadDefinitions(platform::parseJSON(kBuiltInDefinitions).value());
}

void clearLocalFiles()
{
    std::error_code ignored;
    for (const fs::directory_entry& entry :
        fs::directory_iterator(LLocalFileManager::getInstance().rootPath(), ignored))
        fs::remove_all(entry.path(), ignored);
}

// The first save of a loaded game, as the loading step and the first tick make it.
void useAndSave(const Ref<QVSaveGame>& game)
{
    QVSaveGame::setLocalSaveGame(game);
    game->updatePlayerId(42);
    game->finalizeSaveGame(false);
    game->markDirty();
    game->persist();
    QVSaveGame::setLocalSaveGame(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static std::string root = (fs::temp_directory_path() / ("qv-savegame-fuzz-" + std::to_string(::getpid()))).string();
    fs::create_directories(root);
    ::setenv("QUILLVALE_HOME", root.c_str(), 1);
    // Millions of damaged files would each log a line: nothing to see there.
    LLogger::sharedLogger().removeReporterNamed("Console");
    g_clock = new platform::ManualClock;
    platform::Clock::setShared(*g_clock);
    loadDefinitions();
    QVSaveGameClasses::registerAll();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    clearLocalFiles();
    const fs::path file = fs::path(LLocalFileManager::getInstance().rootPath()) / QVSaveGame::kSaveFileName;
    if (!platform::writeFileAtomically(file, std::span<const uint8_t>(data, size)))
        std::abort();

    platform::Expected<Ref<QVSaveGame>> local = QVSaveGame::readSaveFile(QVSaveGame::kSaveFileName);
    if (!local)
        std::abort(); // root of the run's own folder: a damaged file can always be set aside
    if (local.value())
        useAndSave(local.value());
    else if (platform::fileExists(file))
        std::abort(); // a file that gave no game must have been set aside before any save

    // The same bytes as the server's copy of the game.
    std::string text(reinterpret_cast<const char*>(data), size);
    platform::Value reply = platform::Value::dictionary({ { "data",
        platform::Value::array({ platform::Value::dictionary({ { "revision", 3 }, { "value", text } }) }) } });
    if (Ref<QVSaveGame> server = QVSaveGameLoader::serverCopyFromReply(reply))
        useAndSave(server);

    LGameTimer::resetSharedTimer();
    platform::RunLoop::main().reset();
    return 0;
}
