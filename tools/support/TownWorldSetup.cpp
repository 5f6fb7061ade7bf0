/*
 * Builds a playable town from a folder of packed content and shows it in a window for a probe.
 * openTownDirector() makes the GL view and loads the definitions, store, textures, frames and
 * animations; sampleTown() or denseTown() then fills a new local save game, and playOverTown()
 * puts that town on screen around the caller's play. These steps work through shared state (the
 * director, the local save game, the store, the caches), so their order matters: content before a
 * town, a town before its window. forgetTown() and closeTownDirector() let go of that state.
 * Loaders report a failure as false or null, with the reason in `error`.
 */
#include "TownWorldSetup.h"

#include "base/core/LGameTimer.h"
#include "base/core/LZip.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/analytics/QVNetPromoter.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVContentFile.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVSaveGameClasses.h"
#include "game/model/saved/QVTownModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/definitions/QVStoreDefinitions.h"
#include "game/store/services/QVStoreCatalogueServices.h"
#include "game/store/services/QVStoreRewardServices.h"
#include "game/store/services/QVStoreTownServices.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Screen.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVIsoWorldServices.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/world/anim/LGAnimationCache.h"
#include "view/world/director/LGDirector.h"
#include "view/world/nodes/LGFrameData.h"
#include "view/world/objects/LGWorld.h"
#include "view/world/rig/LGRigModelGfxDef.h"
#include "view/world/rig/LRigAnimSetDef.h"
#include "view/world/textures/LTResourcePath.h"
#include "view/world/textures/LTTextureCatalog.h"
#include "view/world/textures/QVLoadFolders.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>

namespace fs = std::filesystem;

namespace townworld {

namespace {

// The pack's textures are its files, standing where the game's resource cache would.
class PackTextureFolder final : public LTTextureResourceServices {
public:
    explicit PackTextureFolder(std::string root)
        : m_root(std::move(root))
    {
    }
    std::optional<std::string> pathForCachedResource(const std::string& name) override
    {
        // A path is returned for any name, whether or not the file exists, so a missing texture
        // shows up where the file is opened.
        return (fs::path(m_root) / name).string();
    }

private:
    std::string m_root;
};

// Adds to the local town, so newGame() must have run. The type and identifier name a definition
// through a proxy, and the position is a column and a row of the grid, set before the town
// receives the building.
Ref<QVBuildingModel> placeBuilding(const char* type, const char* identifier, float x, float y)
{
    Ref<QVBuildingModel> building
        = QVBuildingModel::createForBuildingDef(LGameDefinitionProxy::proxyForType_andIdentifier(type, identifier));
    building->setGridLocation(x, y);
    QVTownModel::localTown()->addBuildingToCity(*building);
    return building;
}

Ref<QVSaveGame> newGame()
{
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
    // The game becomes the local one before it is finalized and before the callers go on to build
    // in QVTownModel::localTown().
    QVSaveGame::setLocalSaveGame(game);
    game->finalizeSaveGame(true);
    return game;
}

} // namespace

// Reads a compressed file whole into memory and unpacks it. A failed read returns its own error;
// otherwise the result of the unpacking, good or bad, goes to the caller as it is.
platform::Expected<std::vector<uint8_t>> readInflated(const std::filesystem::path& file)
{
    platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(file);
    if (!bytes)
        return bytes.error();
    return NSData::inflate(std::span(bytes->data(), bytes->size()));
}

bool loadDefinitions(const std::string& contentDir, std::string& error)
{
    // The definition classes of the game and the store are set up before the file is read, since
    // the loading has to turn its entries into them.
    QVDefinitions::definitionSetup();
    QVStoreDefinitions::definitionSetup();
    QVStoreRewardServices::registerServices();
    platform::Expected<LGameDefinition::LoadSummary> loaded
        = LGameDefinition::loadDefinitionsFromFile((fs::path(contentDir) / "GameplayResources.json.gz").string());
    // The comma expression stores the message first and then returns false. The other loaders here
    // report their failures in the same form.
    if (!loaded)
        return error = "definitions: " + loaded.error().localizedDescription(), false;
    return true;
}

bool loadTextureCatalog(const std::string& contentDir, const std::string& catalogName, std::string& error)
{
    // The folder is registered before the catalogue's entries are added, so textures looked up
    // through them are found in the pack. It stays registered when the catalogue then fails to
    // load.
    platform::Services::set<LTTextureResourceServices>(makeRef<PackTextureFolder>(contentDir));
    platform::Expected<std::vector<uint8_t>> catalog = readInflated(fs::path(contentDir) / catalogName);
    if (!catalog)
        return error = catalogName + ": " + catalog.error().localizedDescription(), false;
    // The bytes are moved into the catalogue, so they must not be used after this call.
    if (auto added = LTTextureCatalog::sharedCatalog()->addEntriesFromData(std::move(*catalog)); !added)
        return error = "texture catalog refused: " + added.error().localizedDescription(), false;
    return true;
}

bool loadContent(const std::string& contentDir, std::string& error)
{
    // Definitions come first because the store and the towns built later refer to them. Any
    // failure returns at once and leaves what was loaded so far in the shared registries and
    // caches.
    if (!loadDefinitions(contentDir, error))
        return false;
    // The store's file must hold a JSON array at its top level; the expected type is passed along
    // with the path.
    platform::Expected<platform::Value> storeData = QVContentFile::readJSON(
        (fs::path(contentDir) / "StoreResources.json.gz").string(), platform::Value::Type::Array);
    if (!storeData)
        return error = "store data: " + storeData.error().localizedDescription(), false;
    // The store's classes are registered before the singleton is made from the data that uses
    // them.
    LStore::registerStoreClasses();
    LStore::initSingletonWithData(*storeData);
    QVStoreCatalogueServices::registerServices();
    QVSaveGameClasses::registerAll();
    QVStoreTownServices::registerShared();
    // The town's models reach the world on screen as in the game (a cleared plot's neighbours).
    QVIsoWorldServices::registerServices();

    // The catalogue of the screen's scale, as the game's loader picks it: the half-size
    // art on the tablet's 1x screen, the HD art on the phone's 2x one.
    if (!loadTextureCatalog(contentDir, QVLoadFolders::forThisDevice().textureFolder + ".catalog.ltc.gz", error))
        return false;

    // The frames' anchors, sizes and outlines, as the game's start-up loading reads them,
    // then the frame animations (the Hoplins' and the effects hung on the buildings).
    const auto readList = [&](const char* file) -> std::optional<platform::Value> {
        platform::Expected<std::vector<uint8_t>> json = readInflated(fs::path(contentDir) / file);
        if (!json)
            return error = std::string(file) + ": " + json.error().localizedDescription(), std::nullopt;
        // The parser gets a view of the unpacked bytes with their length, so no closing zero is
        // needed. The bytes live until the lambda returns, after the parsed value has been moved
        // out.
        platform::Expected<platform::Value> list
            = platform::parseJSON(std::string_view(reinterpret_cast<const char*>(json->data()), json->size()));
        if (!list)
            return error = std::string(file) + ": " + list.error().localizedDescription(), std::nullopt;
        return std::move(*list);
    };
    std::optional<platform::Value> frames = readList("art/anim_frame_data.json.gz");
    if (!frames)
        return false;
    // Frame data goes in before the animations, which are made of frames. If the second list
    // fails, the frames already added stay in their cache.
    LGFrameDataCache::sharedCache()->addFramesFromFrameInfoArray(*frames);
    std::optional<platform::Value> animations = readList("art/frame_animations.json.gz");
    if (!animations)
        return false;
    LGAnimationCache::sharedCache()->addAnimationsFromInfoArray(*animations);
    return true;
}

Ref<QVSaveGame> sampleTown()
{
    Ref<QVSaveGame> game = newGame();
    // Main street along row 8 and a cross street along column 16, joining the starting roads;
    // the cross street starts below the train station (columns 16 to 19, rows 0 to 2).
    for (int x = 0; x < 20; ++x) {
        // Columns 8 and 9 are left out here because the new game's own roads already cross the row
        // there.
        if (x != 8 && x != 9)
            placeBuilding("RoadDef", "road_dirt", float(x), 8);
    }
    for (int y = 3; y < 20; ++y) {
        // The tile at column 16, row 8 was laid by the main street's loop, so skipping it avoids a
        // second road on the same spot.
        if (y != 8)
            placeBuilding("RoadDef", "road_dirt", 16, float(y));
    }
    // A lane down to the fountain.
    for (int y = 9; y < 13; ++y)
        placeBuilding("RoadDef", "road_dirt", 12, float(y));
    // Houses along the streets (cottages without a pet moved in show their wrapping).
    for (const auto& [x, y] : { std::pair(1.0f, 6.0f), std::pair(7.0f, 6.0f), std::pair(13.0f, 6.0f),
             std::pair(17.0f, 10.0f), std::pair(17.0f, 13.0f) })
        placeBuilding("HousingDef", "house_pip_dream", x, y);
    placeBuilding("HousingDef", "house_cottage", 17, 3);
    placeBuilding("HousingDef", "house_cottage", 4, 6);
    placeBuilding("BusinessDef", "biz_bakery", 1, 9);
    placeBuilding("BusinessDef", "biz_carrot_stand", 5, 9);
    placeBuilding("BusinessDef", "biz_bakery", 17, 5);
    placeBuilding("TownDecorationDef", "deco_fountain", 13, 10);
    // One house still being built.
    placeBuilding("HousingDef", "house_cottage", 4, 12)->startConstructionTask();
    for (const auto& [x, y] : { std::pair(0.0f, 13.0f), std::pair(2.0f, 15.0f), std::pair(7.0f, 14.0f),
             std::pair(9.0f, 17.0f), std::pair(13.0f, 15.0f), std::pair(11.0f, 2.0f), std::pair(14.0f, 1.0f),
             std::pair(3.0f, 2.0f), std::pair(19.0f, 17.0f), std::pair(6.0f, 18.0f), std::pair(15.0f, 18.0f) })
        placeBuilding("TownDecorationDef", "deco_tree", x, y);
    // On top of what the default game holds, this makes 61 placements: 38 road tiles, 8 houses, 3
    // businesses and 12 decorations.
    return game;
}

// `buildings` is a total that includes what the default game already has, and road tiles count
// towards it. A number at or below the starting count adds nothing.
Ref<QVSaveGame> denseTown(int buildings)
{
    Ref<QVSaveGame> game = newGame();
    // Blocks of two rows: a row of 2 x 2 buildings and trees, then a street.
    int placed = int(QVTownModel::localTown()->buildings().size());
    // The last block starts at row 27, which gives ten blocks of 30 road tiles and 15 objects, so
    // at most 450 are added however large the number asked for. Each block lays its street first,
    // so a total reached early can leave a street without buildings.
    for (int row = 0; row + 2 < 30 && placed < buildings; row += 3) {
        for (int x = 0; x < 30 && placed < buildings; ++x, ++placed)
            placeBuilding("RoadDef", "road_dirt", float(x), float(row + 2));
        for (int x = 0; x + 1 < 30 && placed < buildings; x += 2, ++placed) {
            // Adding the row shifts the pattern from block to block: row 0 starts with a cottage,
            // a carrot stand, a fountain and a tree, while row 3 starts with a tree and then a
            // cottage.
            switch ((x / 2 + row) % 4) {
            case 0:
                placeBuilding("HousingDef", "house_cottage", float(x), float(row));
                break;
            case 1:
                placeBuilding("BusinessDef", "biz_carrot_stand", float(x), float(row));
                break;
            case 2:
                placeBuilding("TownDecorationDef", "deco_fountain", float(x), float(row));
                break;
            default:
                placeBuilding("TownDecorationDef", "deco_tree", float(x), float(row));
                break;
            }
        }
    }
    return game;
}

bool loadRigArt(const std::string& contentDir, const std::string& rig, std::string& error)
{
    // For the rig "pets" the names are pets.rigAnimSet.gz and pets_gfx_info.json.gz, both directly
    // in the content folder.
    const std::string setFile = rig + ".rigAnimSet.gz", gfxFile = rig + "_gfx_info.json.gz";
    platform::Expected<std::vector<uint8_t>> set = readInflated(fs::path(contentDir) / setFile);
    if (!set)
        return error = setFile + ": " + set.error().localizedDescription(), false;
    auto rigs = makeRef<LRigAnimSetDef>();
    if (platform::Expected<void> built = rigs->initWithData(std::move(*set)); !built)
        return error = setFile + ": " + built.error().localizedDescription(), false;
    // The set is registered only once it has been built from its data. It remains registered if
    // the graphics file below cannot be read.
    LGameDefinition::registerDefinition(rigs);
    platform::Expected<std::vector<uint8_t>> gfx = readInflated(fs::path(contentDir) / gfxFile);
    if (!gfx)
        return error = gfxFile + ": " + gfx.error().localizedDescription(), false;
    LGRigModelGfxDef::rigModelGfxDeserializeFromData(*gfx);
    return true;
}

// What the town's pets are drawn with beyond the town's own art (the loader's rig step).
bool loadWalkerArt(const std::string& contentDir, std::string& error)
{
    return loadRigArt(contentDir, "pets", error);
}

void useUIAssets(const char* program, const std::string& contentDir)
{
    Ref<LResourceCache> cache = LResourceCache::sharedCache();
    // The pack is added as a bundle first and the cache's contents are updated after it, so that
    // the update takes the new files into account.
    cache->addResourcesFromBundle(contentDir);
    cache->updateCacheContents();
    platform::Expected<platform::Value> strings = LStringTable::readStringsFile(contentDir + "/strings_EN.json.gz");
    // Strings that cannot be read are reported on stderr and the run goes on, with the shared
    // string table left as it was.
    if (strings)
        LStringTable::setSharedStrings(LStringTable::initWithStrings(*strings));
    else
        std::fprintf(stderr, "%s: strings: %s\n", program, strings.error().localizedDescription().c_str());
}

// Returns the shared director, ready for a town, or null with `error` set. On failure the shared
// director has already been cleared, so the caller has nothing to close; on success
// closeTownDirector() ends it.
LGDirector* openTownDirector(const std::string& contentDir, bool walkerArt, std::string& error)
{
    LGDirector* director = LGDirector::lorvexDirector();
    if (!director->openGLView()) {
        // There is no view to shut down here, so the director is dropped without end(), unlike
        // after a failed load.
        CCDirector::setSharedDirector(nullptr);
        error = "no OpenGL ES 1 view could be made (see the log)";
        return nullptr;
    }
    director->enableRetinaDisplay(true);
    // The pets' rigs are loaded after the town's content, and only when asked for. The short
    // circuit keeps the first failure's message in `error`.
    if (!loadContent(contentDir, error) || (walkerArt && !loadWalkerArt(contentDir, error))) {
        director->end();
        CCDirector::setSharedDirector(nullptr);
        return nullptr;
    }
    return director;
}

// Drops the local game, the shared timer and the store. The definitions, textures and animations
// are not touched here, but the store's data has to be loaded again before it is used.
void forgetTown()
{
    QVSaveGame::setLocalSaveGame(nullptr);
    LGameTimer::resetSharedTimer();
    LStore::purgeSharedStore();
}

void closeTownDirector(LGDirector& director)
{
    // The director ends while the thread's GL context still exists; the context is purged after
    // it, and the main run loop is reset last.
    director.end();
    CCDirector::setSharedDirector(nullptr);
    ES1Renderer::purgeThreadContext();
    platform::RunLoop::main().reset();
}

// Needs a local save game, since the grid is filled from its models. Buildings and, if wanted,
// pets are in the grid before the town becomes the window's root, so it appears complete.
TownWindow showTown(bool pets)
{
    TownWindow shown;
    shown.window = platform::Window::windowWithFrame(platform::Screen::mainScreen().landscapeBounds());
    shown.window->makeKeyAndVisible();
    shown.town = makeRef<QVTownViewController>();
    shown.town->isoViewController()->addBuildingModelsToGrid();
    if (pets)
        shown.town->isoViewController()->addPetModelsToGrid();
    shown.window->setRootViewController(shown.town.get());
    return shown;
}

void dismissTown(const TownWindow& shown)
{
    // The town leaves the window before it is disposed of. The view controller is still held by
    // `shown`, which is why its world can be asked for afterwards, and a missing world is
    // accepted.
    shown.window->setRootViewController(nullptr);
    shown.town->dispose();
    if (LGWorld* world = shown.town->isoViewController()->world())
        world->stopSimulation();
}

int playOverTown(
    const char* program, const TownPlay& how, const std::function<int(platform::Window&, QVTownViewController&)>& play)
{
    // Set before the town is made, so that the town finds the net promoter marked as already run.
    // The setting is not taken back at the end.
    platform::UserDefaults::standardUserDefaults()->setBool_forKey(true, QVNetPromoter::kRanDefaultsKey);
    const std::string indent = how.traceIndent;
    // The trace keeps its own copy of the indent, so it does not depend on `how` staying alive. It
    // is installed before the town is shown, to catch the lines of the start as well.
    QVTownViewController::setTrace(
        [indent](const std::string& line) { std::printf("%s%s\n", indent.c_str(), line.c_str()); });
    int status = 0;
    {
        // Declared before `shown`, so it is destroyed after it: what the town gives up while
        // closing still falls within this scope.
        platform::RunLoop::ReleaseScope releaseHere;
        const TownWindow shown = showTown(how.pets);
        std::printf("%s: the sample town, %zu buildings, window %.0f x %.0f\n", program,
            QVTownModel::localTown()->buildings().size(), double(shown.window->bounds().size.width),
            double(shown.window->bounds().size.height));
        // The timer runs only around the play, started once the town stands and stopped before it
        // is dismissed.
        if (how.gameTimer)
            LGameTimer::sharedTimer()->startTimer();
        status = play(*shown.window, *shown.town);
        if (how.gameTimer)
            LGameTimer::sharedTimer()->stopTimer();
        dismissTown(shown);
    }
    // Cleared after the block, so that lines traced while the town closes are still printed.
    QVTownViewController::setTrace({});
    return status;
}

std::string describePicture(const Ref<platform::Image>& image)
{
    if (!image)
        return "no picture";
    size_t drawn = 0;
    const std::vector<uint8_t>& pixels = image->pixels();
    // Pixels take four bytes with the alpha last, so the count starts at index 3 and goes up by 4.
    // An image of 2 x 1 pixels with alphas 0 and 255 gives "a picture (1 of 2 x 1 pixels drawn)";
    // with both at 0 it is "an empty picture".
    for (size_t i = 3; i < pixels.size(); i += 4)
        drawn += pixels[i] != 0;
    return drawn ? platform::stringWithFormat(
               "a picture (%zu of %u x %u pixels drawn)", drawn, image->pixelWidth(), image->pixelHeight())
                 : std::string("an empty picture");
}

} // namespace townworld
