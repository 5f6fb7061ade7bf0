// qv-hud: the game widgets seen whole, headless, in virtual time, over a new game of the
// sample pack.
//
//   qv-hud [--out DIR] [--script FILE] [--scene NAME]
//
// packs the sample content (with its bundle) into a temporary folder, starts as the game
// does (definitions, strings, store, the UI assets through the resource cache) with a new
// game for player 42, then runs each scene (or the one named) and writes to DIR
// (default "."):
//   hud-NAME.png      for each "png NAME" line of the HUD's run script (the built-in one
//                     by default): the town HUD over a plain GL scene, the tool bars
//                     opening staggered and closing, coins earned, a balance above 2^31,
//                     a level-up, the pet check-in button, the out-of-money popup and its OK
//   presets.png       every frame preset of the game on one sheet
//   price-tags.png    every price tag kind
//   badges.png        store badges and badged cost buttons
// and prints what happens, one a line ("<seconds> <who> <what>"), with the analytics
// events the buttons recorded. Exits 0 on success, 1 when packing, GL, the script or a PNG
// fails (the reason on standard error), 2 on wrong usage.

#include "HudProbe.h"
#include "ListScenes.h"
#include "SamplePack.h"

#include "base/core/LAnalyticsUploadServices.h"
#include "base/core/LGameTimer.h"
#include "base/core/NSObjectLNotifications.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVContentFile.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVSaveGameClasses.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/definitions/QVStoreDefinitions.h"
#include "game/store/services/QVStoreCatalogueServices.h"
#include "game/store/services/QVStoreRewardServices.h"
#include "game/store/services/QVStoreTownServices.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Screen.h"
#include "view/widgets/QVWidgetClasses.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace platform;

namespace {

constexpr const char* kProgram = "qv-hud";

int fail(const std::string& message)
{
    return CommandLine::fail(kProgram, message);
}

// The analytics events, printed as the client hands them over for upload.
class PrintedUpload final : public LAnalyticsUploadServices {
public:
    void sendEvents_finished(const Value& events, std::function<void()> finished) override
    {
        for (const Value& event : events.arrayItems())
            printCall("analytics", toJSON(event));
        if (finished)
            finished();
    }
};

// The sample content and its bundle in a new temporary folder; empty when packing failed.
std::string packContent()
{
    std::string folder = (fs::temp_directory_path() / "qv-hud-content-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        return {};
    if (samplepack::copyBuiltSamplePack(folder + "/pack", folder + "/bundle"))
        return folder;
    // The folder is ours (mkdtemp made it) and the tool path comes from the build.
    std::string command = std::string("'") + QV_CONTENT_TOOL + "' --out '" + folder + "/pack' --bundle '" + folder
        + "/bundle' > /dev/null";
    if (std::system(command.c_str()) != 0) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        return {};
    }
    return folder;
}

// Start-up as the game does it; false (with a message) when the content does not load.
bool startGame(const std::string& folder)
{
    std::string pack = folder + "/pack";
    QVDefinitions::definitionSetup();
    QVStoreDefinitions::definitionSetup();
    QVStoreRewardServices::registerServices();
    Expected<LGameDefinition::LoadSummary> loaded
        = LGameDefinition::loadDefinitionsFromFile((fs::path(pack) / "GameplayResources.json.gz").string());
    if (!loaded)
        return fail("definitions: " + loaded.error().localizedDescription()), false;
    Expected<Value> strings = LStringTable::readStringsFile((fs::path(pack) / "strings_EN.json.gz").string());
    if (!strings)
        return fail("strings: " + strings.error().localizedDescription()), false;
    LStringTable::setSharedStrings(LStringTable::initWithStrings(*strings));
    Expected<Value> storeData
        = QVContentFile::readJSON((fs::path(pack) / "StoreResources.json.gz").string(), Value::Type::Array);
    if (!storeData)
        return fail("store data: " + storeData.error().localizedDescription()), false;
    LStore::registerStoreClasses();
    LStore::initSingletonWithData(*storeData);
    QVStoreCatalogueServices::registerServices();
    QVSaveGameClasses::registerAll();
    QVStoreTownServices::registerShared();
    // The UI assets come from the pack, as the downloaded resources do.
    Ref<LResourceCache> cache = LResourceCache::initWithDiskPath(folder + "/cache");
    cache->addResourcesFromBundle(pack);
    cache->updateCacheContents();
    LResourceCache::setSharedCache(cache);
    QVWidgetClasses::registerAll();
    NSObject::setupLNotifications();
    // The buttons' analytics are printed as they would be posted.
    Ref<QVAnalyticsManager> analytics = QVAnalyticsManager::getInstance();
    Services::set<LAnalyticsUploadServices>(makeRef<PrintedUpload>());
    // As the login answer's analytics control would.
    analytics->setEnabled(true);
    analytics->setUserId(42);
    analytics->setDeviceId("qv-hud");
    analytics->setSessionId("qv-hud");
    if (analytics->appName().empty())
        analytics->setAppName("quillvale");
    return true;
}

} // namespace

bool HudProbe::shoot(Window& window, const std::string& name)
{
    window.layoutIfNeeded();
    std::string path = (fs::path(outDir) / (name + ".png")).string();
    if (Expected<void> shot = camera->shoot(window, path); !shot) {
        fail(path + ": " + shot.error().localizedDescription());
        return false;
    }
    printCall("png", name + ".png");
    return true;
}

const std::vector<HudScene>& hudScenes()
{
    // The widget lists' scenes join this table, one line each.
    static const std::vector<HudScene> scenes = {
        { "hud", "the town HUD over a plain GL scene", runHudScene },
        { "presets", "every frame preset on one sheet", runPresetSheet },
        { "price-tags", "every price tag kind", runPriceTags },
        { "badges", "store badges and badged cost buttons", runStoreBadges },
        { "lists", "an item list paged, a tap menu on the GL view, a named frame animation", runListScenes },
    };
    return scenes;
}

int main(int argc, char** argv)
{
    CLI::App app("Shows the game widgets and the town HUD over a new game of the sample pack, headless.", kProgram);
    CommandLine::addStandardFlags(app);
    std::string outDir = ".";
    std::string scriptPath;
    std::string sceneName;
    app.add_option("--out", outDir, "folder for the PNGs (default: the current folder)");
    app.add_option("--script", scriptPath, "the HUD scene's run script (default: the built-in one)");
    app.add_option("--scene", sceneName, "run only this scene");
    if (std::optional<int> status = CommandLine::parse(app, argc, argv))
        return *status;
    const HudScene* only = nullptr;
    if (!sceneName.empty()) {
        for (const HudScene& scene : hudScenes())
            if (sceneName == scene.name)
                only = &scene;
        if (!only)
            return fail("no scene named \"" + sceneName + "\""), 2;
    }
    HudProbe probe;
    probe.outDir = outDir;
    if (!scriptPath.empty()) {
        Expected<std::string> text = readTextFile(scriptPath);
        if (!text)
            return fail(scriptPath + ": " + text.error().localizedDescription());
        probe.script = *text;
        probe.scriptName = scriptPath;
    }
    std::error_code made;
    fs::create_directories(outDir, made);

    Clock::ScopedOverride useClock(runClock());
    std::string folder = packContent();
    if (folder.empty())
        return fail("could not pack the sample content");
    ::setenv("QUILLVALE_BUNDLE", (folder + "/bundle").c_str(), 1);
    // The probe's saves and analytics batches stay in its folder.
    ::setenv("QUILLVALE_HOME", (folder + "/home").c_str(), 1);
    bool started = startGame(folder);
    if (!started) {
        fs::remove_all(folder, made);
        return 1;
    }
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
    QVSaveGame::setLocalSaveGame(game);
    game->finalizeSaveGame(true);
    LGameTimer::sharedTimer()->startTimer();

    float scale = Screen::mainScreen().scale();
    Size screen = Screen::mainScreen().landscapeBounds().size;
    Expected<FrameCamera> camera = FrameCamera::make(screen, scale);
    if (!camera) {
        fs::remove_all(folder, made);
        return fail("no GL context: " + camera.error().description());
    }
    probe.camera = &*camera;
    bool ok = true;
    for (const HudScene& scene : hudScenes()) {
        if (only && only != &scene)
            continue;
        std::printf("== %s: %s\n", scene.name, scene.what);
        ok = scene.run(probe) && ok;
    }
    QVAnalyticsManager::getInstance()->submitPendingEvents();
    runUntil(runSeconds() + 1);
    QVSaveGame::setLocalSaveGame(nullptr);
    fs::remove_all(folder, made);
    return ok ? 0 : 1;
}
