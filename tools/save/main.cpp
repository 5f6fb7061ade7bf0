// qv-save: the saved-game probe.
//
//   qv-save [--content DIR]
//
// DIR is a packed content folder (what quillvale-content writes); without one the
// sample content is packed into a temporary folder first. The probe makes a new game
// for player 42 from the sample definitions, builds a cottage whose construction task
// runs on the game timer in virtual time, lets auto-persist write the save file under
// the data root ($QUILLVALE_HOME), loads the file back and prints the round-tripped
// models, then saves the loaded game again and checks that not a byte changed.
// Exits 0 on success, 1 on a failure (a content pack without a record the game needs
// among them), 2 on wrong usage.

#include "base/core/LGameTimer.h"
#include "base/core/LLocalFileManager.h"
#include "base/core/LSynchronizedDate.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVContentFile.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVTaskDef.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVSaveGameClasses.h"
#include "game/model/saved/QVTaskModel.h"
#include "game/model/saved/QVTownModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/definitions/QVStoreDefinitions.h"
#include "game/store/services/QVStoreCatalogueServices.h"
#include "game/store/services/QVStoreRewardServices.h"
#include "game/store/services/QVStoreTownServices.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"

#include "SamplePack.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "qv-save: %s\n", message.c_str());
    return 1;
}

std::string fileText(const fs::path& path)
{
    platform::Expected<std::string> text = platform::readTextFile(path);
    return text ? *text : std::string();
}

// A cottage of the sample content under construction, in the town's building list.
Ref<QVTaskModel> buildCottage(QVSaveGame& game)
{
    Ref<LGameDefinition> upgrade = LGameDefinition::definition_withType("build_cottage", "BuildingUpgradeDef");
    if (!upgrade)
        return {};
    Ref<QVBuildingModel> cottage = QVBuildingModel::createForBuildingDef(
        LGameDefinitionProxy::proxyForType_andIdentifier("HousingDef", "house_cottage"));
    if (!cottage)
        return {};
    cottage->setGridLocation(12, 8);
    game.town()->addBuildingToCity(*cottage);
    if (!cottage->internalStartTask(upgrade))
        return {};
    Ref<QVTaskModel> task = cottage->activeTask();
    return task;
}

} // namespace

static int run(int argc, char** argv)
{
    std::string contentDir;
    CLI::App app("The saved-game probe: makes a new game from the sample definitions, runs a timed task in virtual "
                 "time, saves it under the data root (QUILLVALE_HOME) and loads it back.",
        "qv-save");
    platform::CommandLine::addStandardFlags(app);
    app.add_option("--content", contentDir,
        "A packed content folder (what quillvale-content writes); default: the sample content, packed first");
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;
    bool packed = contentDir.empty();
    if (packed && (contentDir = samplepack::packSampleContent("qv-save")).empty())
        return fail("could not pack the sample content (give --content DIR)");

    // Virtual time: the run loop jumps from timer to timer.
    platform::ManualClock clock;
    platform::Clock::ScopedOverride useClock(clock);

    // As the game starts: the store's definitions and rewards known before the definitions
    // load (the level curve and buildings name rewards), its data before a new game picks
    // the starting pets' houses from it.
    QVDefinitions::definitionSetup();
    QVStoreDefinitions::definitionSetup();
    QVStoreRewardServices::registerServices();
    platform::Expected<LGameDefinition::LoadSummary> loaded
        = LGameDefinition::loadDefinitionsFromFile((fs::path(contentDir) / "GameplayResources.json.gz").string());
    if (!loaded)
        return fail("definitions: " + loaded.error().localizedDescription());
    // The game reads its tuning records by fixed identifier: a pack without one is
    // refused here, not at the first use deep inside the game.
    std::vector<platform::Error> missing = QVDefinitions::missingRequiredRecords();
    for (const platform::Error& error : missing)
        std::fprintf(stderr, "qv-save: %s\n", error.localizedDescription().c_str());
    if (!missing.empty())
        return fail("the definitions lack records the game needs");
    platform::Expected<platform::Value> storeData = QVContentFile::readJSON(
        (fs::path(contentDir) / "StoreResources.json.gz").string(), platform::Value::Type::Array);
    if (!storeData)
        return fail("store data: " + storeData.error().localizedDescription());
    LStore::registerStoreClasses();
    LStore::initSingletonWithData(*storeData);
    QVStoreCatalogueServices::registerServices();
    QVStoreTownServices::registerShared();
    platform::Expected<platform::Value> strings
        = LStringTable::readStringsFile((fs::path(contentDir) / "strings_EN.json.gz").string());
    if (strings)
        LStringTable::setSharedStrings(LStringTable::initWithStrings(*strings));
    QVSaveGameClasses::registerAll();
    if (packed)
        fs::remove_all(contentDir);

    // A new game, in use and saving itself.
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
    QVSaveGame::setLocalSaveGame(game);
    game->finalizeSaveGame(true);
    game->enableAutoPersist(true);
    Ref<QVTaskModel> task = buildCottage(*game);
    if (!task)
        return fail("the sample content has no \"build_cottage\" task");
    int expired = 0;
    Ref<platform::Object> observer = platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
        "qv_task_timer_expired", nullptr, [&expired](platform::Notification&) { ++expired; });
    game->player()->grantXP(15);
    game->player()->modifySoftCash(-50);
    std::printf("new game for player %lld: cottage build time %d s, auto-persist every %d s\n",
        static_cast<long long>(game->playerId()), task->taskBuildTime(),
        QVGameplayDefaultDef::getDefault()->secondsToAutoPersist());

    LGameTimer::sharedTimer()->startTimer();
    platform::RunLoop& loop = platform::RunLoop::main();
    double half = task->taskBuildTime() / 2.0;
    loop.runFor(half);
    std::printf("after %.0f s: task %.0f%% done, %.0f s left, saved game %s\n", half,
        task->completionPercentage() * 100.0, task->remainingTime(), game->isDirty() ? "dirty" : "saved");
    loop.runFor(half + 2);
    std::printf("after %.0f s: task %s (%d expiry event), saved game %s\n", 2 * half + 2,
        task->readyForCompletion() ? "ready" : "running", expired, game->isDirty() ? "dirty" : "saved");
    // The ready task is a change of its own: save it now.
    game->markDirty();
    game->persist();

    fs::path file = fs::path(LLocalFileManager::getInstance().rootPath()) / QVSaveGame::kSaveFileName;
    std::string saved = fileText(file);
    if (saved.empty())
        return fail("no save file at " + file.string());
    std::printf("saved %zu bytes to %s\n", saved.size(), file.string().c_str());

    // Loaded back as the next start would.
    Ref<QVSaveGame> restored = QVSaveGame::deserializeFromDisk(QVSaveGame::kSaveFileName);
    if (!restored)
        return fail("the save file does not load");
    std::printf("loaded: %s\n", restored->description().c_str());
    for (const platform::Value::Entry& entry : restored->models().dictionaryEntries())
        std::printf("  %-13s %s\n", std::string(entry.key).c_str(), entry.value.description().c_str());
    std::printf("round-tripped tree:\n%s\n",
        platform::toJSON(restored->archive(), { .pretty = true, .sortKeys = false }).c_str());
    bool sameTree = restored->archive() == game->archive();
    std::printf("round trip: %s\n", sameTree ? "identical tree" : "TREES DIFFER");

    // A second save of the unchanged game: nothing to write, and a forced write
    // (same virtual time) gives the same bytes.
    restored->persist();
    bool untouched = fileText(file) == saved;
    restored->serializeToDisk(QVSaveGame::kSaveFileName);
    bool identical = fileText(file) == saved;
    std::printf("second save with no change: %s, forced rewrite %s\n", untouched ? "nothing written" : "FILE CHANGED",
        identical ? "byte-identical" : "DIFFERENT BYTES");
    QVSaveGame::setLocalSaveGame(nullptr);
    LGameTimer::resetSharedTimer();
    return sameTree && untouched && identical ? 0 : 1;
}

int main(int argc, char** argv)
{
    // Outside data (the content pack) must end in an error report, never in an
    // uncaught exception.
    try {
        return run(argc, argv);
    } catch (const platform::NamedException& exception) {
        return fail(exception.name() + ": " + exception.reason());
    }
}
