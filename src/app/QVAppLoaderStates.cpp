/*
 * Turns downloaded files, the server's answers and the save file into live game state, one load
 * step at a time. A step calls the base executeState, starts its work and ends in a callback,
 * through executeDidFinish or an error call; Finalize does everything inline. fetchJSON serves
 * steps that read one file, fetchBatch those that need a group of files in the cache first.
 * Results go into shared singletons, not back to the loader, so the order of steps matters: store
 * data is checked against loaded definitions, and the batches listed by path need the merged
 * manifest.
 */
#include "app/QVAppLoaderStates.h"

#include "app/QVAppDelegate.h"
#include "app/QVResources.h"
#include "base/core/LAudioSystem.h"
#include "base/core/LGameTimer.h"
#include "base/core/LLogMacro.h"
#include "base/core/NSBundleVersion.h"
#include "base/core/QVGameUtilities.h"
#include "base/network/LMessageCenter.h"
#include "base/network/LNetworkRequests.h"
#include "base/network/QVUserConnection.h"
#include "base/network/resources/LResourceCache.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/events/QVLoadStepServices.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVSaveGameClasses.h"
#include "game/model/saved/QVSaveGameLoader.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "game/model/saved/QVUserDefaults.h"
#include "game/social/notifications/QVNotificationDefinitions.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/definitions/QVStoreDefinitions.h"
#include "game/store/services/QVStoreCatalogueServices.h"
#include "game/store/services/QVStoreRewardServices.h"
#include "game/store/services/QVStoreTownServices.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/engine/textures/CCTextureCache.h"
#include "view/world/anim/LGAnimationCache.h"
#include "view/world/nodes/LGFrameData.h"
#include "view/world/nodes/LGTexture2D.h"
#include "view/world/rig/LGRigModelGfxDef.h"
#include "view/world/rig/LRigAnimSetDef.h"
#include "view/world/textures/LTTextureCatalog.h"

#include <algorithm>
#include <filesystem>

namespace {

using PathTable = LAppLoaderState::PathTable;

Ref<QVLoadStepServices> loadServices()
{
    // Looked up on each call and not kept, so a step uses the services registered at the moment it
    // runs.
    return platform::Services::get<QVLoadStepServices>();
}

// A step kept alive by its completion; a cancelled step's completion does nothing.
template <typename Step> Ref<Step> keep(Step& step)
{
    return Ref<Step>(step);
}

// Parses a cached file's data; ends the step with the error when it yields no object.
std::optional<platform::Value> cachedJSON(LAppLoaderState& step, const std::string& name)
{
    // Missing data goes into the same parse call as present data, so the step has one place to
    // deal with both. The result has three forms: an error, an empty optional or an object.
    platform::Expected<std::optional<platform::Value>> object
        = step.objectFromJSONData_withName(LResourceCache::sharedCache()->dataForCachedResource(name), name);
    if (!object) {
        // The step has ended once this returns, so a caller that gets nullopt must simply return
        // and must not finish the step a second time.
        step.executeDidFinishWithError(object.error());
        return std::nullopt;
    }
    return std::move(*object);
}

// Fetches one file's data and parses it; the block gets the object, or the step has
// ended with the error (or was cancelled) and the block is not called.
void fetchJSON(LAppLoaderState& step, const std::string& name, std::function<void(const platform::Value&)> block)
{
    // Taken before the callback is built: step is a plain reference and would not keep the object
    // alive until the data arrives.
    Ref<LAppLoaderState> self { step };
    LResourceCache::sharedCache()->fetchResourceData_didFinishBlock(
        name, [self, name, block = std::move(block)](const std::optional<std::vector<uint8_t>>& data) {
            // Tested before parsing, because the step may have been cancelled while the fetch was
            // under way.
            if (self->isCancelled())
                return;
            platform::Expected<std::optional<platform::Value>> object = self->objectFromJSONData_withName(data, name);
            // Two levels are tested: the Expected may hold an error, and without one it may still
            // hold an empty optional, which must not be dereferenced.
            if (!object)
                self->executeDidFinishWithError(object.error());
            else if (*object)
                block(**object);
        });
}

// Fetches a batch; the block runs when every name arrived, else the step ends with
// "ResourceDownloadFailed".
void fetchBatch(LAppLoaderState& step, std::vector<std::string> names, std::function<void()> block)
{
    Ref<LAppLoaderState> self { step };
    // The callback's capture moves names away within the same call, so passing names itself could
    // hand the cache an emptied list. The copy keeps the request whole.
    std::vector<std::string> requested = names;
    LResourceCache::sharedCache()->fetchResources_didFinishBlock(
        requested, [self, names = std::move(names), block = std::move(block)](const PathTable& paths) {
            if (self->isCancelled())
                return;
            // Telling which files are missing takes both the names asked for and the paths that
            // came back, which is why the callback keeps its own list.
            if (!LAppLoaderState::validateResources_paths(names, paths)) {
                self->executeDidFailToDownloadResources_paths(names, paths);
                return;
            }
            block();
        });
}

// Ends the step with the content problems found, each logged with its file and record:
// content the game cannot play fails its load step behind the load-error alert, before
// anything is built from it or the saved game is touched. False when there are none.
bool failWithContentProblems(LAppLoaderState& step, const std::vector<platform::Error>& problems)
{
    // The empty case has to leave first, since front() below needs at least one problem.
    if (problems.empty())
        return false;
    platform::Value list = platform::Value::array();
    for (const platform::Error& problem : problems) {
        LLOG_ERROR(
            LogGroup::Load, "%@ (record %@)", problem.localizedDescription(), problem.userInfo["record"].stringValue());
        list.append(problem.localizedDescription());
    }
    // The single error starts from the first problem's userInfo, so keys such as the record
    // describe that problem alone, while "problems" carries the text of each one. Three problems
    // give three log entries and one error with three texts.
    platform::Value info = problems.front().userInfo;
    info.set("problems", std::move(list));
    step.executeDidFinishWithError(
        platform::Error(QVDefinitionsErrorDomain, QVDefinitions::kUnusableContent, std::move(info)));
    // True means the step has already ended: the caller must return without building anything and
    // without calling executeDidFinish.
    return true;
}

} // namespace

// Login

void QVAppLoaderStateLogin::executeState()
{
    QVAppLoaderState::executeState();
    Ref<QVAppLoaderStateLogin> self = keep(*this);
    // The login reply itself is not used. What later steps need stays in the connection object,
    // where the game model step reads the user id.
    QVUserConnection::instance()->loginWithFinishedBlock_failedBlock(
        [self](const platform::Value&) {
            if (!self->isCancelled())
                self->executeDidFinish();
        },
        [self](const platform::Error& error) {
            if (!self->isCancelled())
                self->executeDidFinishWithError(error);
        });
}

// Manifest

void QVAppLoaderStateManifest::executeState()
{
    QVAppLoaderState::executeState();
    std::string manifestURL = QVResources::manifestURL();
    LLOG_DEBUG(LogGroup::Load, "Fetching the manifest from: %@", manifestURL);
    Ref<QVAppLoaderStateManifest> self = keep(*this);
    LResourceCache::sharedCache()->addResourcesFromManifest_withDownloadURL_didFinishBlock(
        manifestURL, QVResources::baseURL(), [self](const platform::Expected<void>& outcome) {
            if (self->isCancelled())
                return;
            if (!outcome) {
                self->executeDidFinishWithError(outcome.error());
                return;
            }
            // Runs only after the new manifest was merged without error, since the manifest
            // decides which files are orphans. After a failed merge the step has returned above
            // and no cleanup takes place.
            LResourceCache::sharedCache()->removeOrphanedCacheFiles();
            self->executeDidFinish();
        });
}

// BuildInfo

void QVAppLoaderStateBuildInfo::executeState()
{
    QVAppLoaderState::executeState();
    Ref<QVAppLoaderStateBuildInfo> self = keep(*this);
    // Fetches directly and not through fetchJSON, because that helper would end the step with an
    // error when the file is missing or damaged.
    LResourceCache::sharedCache()->fetchResourceData_didFinishBlock(
        "buildinfo.json", [self](const std::optional<std::vector<uint8_t>>& data) {
            if (self->isCancelled())
                return;
            platform::Expected<std::optional<platform::Value>> read
                = self->objectFromJSONData_withName(data, "buildinfo.json");
            // A parse error is turned into an empty optional here, so a bad file skips the block
            // below and still reaches executeDidFinish.
            std::optional<platform::Value> info = read ? *read : std::nullopt;
            // The order of the tests counts: the value must exist and be a dictionary before a key
            // is looked up, and the key must be there before its value is read.
            if (info && info->isDictionary() && info->contains("build_num") && !(*info)["build_num"].isNull()) {
                const platform::Value& number = (*info)["build_num"];
                // A string is taken as it is, since toJSON would put quotes around it; a number
                // goes through toJSON. With a long version of 2.1, both 412 and "412" are stored
                // as 2.1:412.
                std::string text = number.isString() ? number.stringValue() : platform::toJSON(number);
                Ref<platform::UserDefaults> defaults = platform::UserDefaults::standardUserDefaults();
                defaults->setObject_forKey(
                    platform::Value(platform::stringWithFormat("%@:%@", NSBundle::longVersionNumber(), text)),
                    QVUserDefaults::kBuildIdKey);
                defaults->synchronize();
            }
            // The build number is only informative: the load goes on without it.
            self->executeDidFinish();
        });
}

// Strings

void QVAppLoaderStateStrings::executeState()
{
    QVAppLoaderState::executeState();
    Ref<QVAppLoaderStateStrings> self = keep(*this);
    // The table is filled before the step finishes, so steps that start afterwards find the
    // strings in place.
    fetchJSON(*this, QVResources::stringResourceName(), [self](const platform::Value& strings) {
        LStringTable::sharedStrings()->setStrings(strings);
        self->executeDidFinish();
    });
}

// Definitions

void QVAppLoaderStateDefinitions::executeState()
{
    QVAppLoaderState::executeState();
    // Setup runs before the fetch is started, so the definition classes and reward services are in
    // place when the callback loads the records.
    QVDefinitions::definitionSetup();
    QVStoreDefinitions::definitionSetup();
    QVNotificationDefinitions::definitionSetup();
    QVStoreRewardServices::registerServices();
    Ref<QVAppLoaderStateDefinitions> self = keep(*this);
    // Being static, the name can be used inside the callback without a capture and stays valid
    // after executeState has returned.
    static constexpr const char* kFile = "GameplayResources.json.gz";
    fetchJSON(*this, kFile, [self](const platform::Value& records) {
        // Loading comes before the check, because the check needs the load's summary as well as
        // the raw records. When it finds a problem, the game settings are not initialized.
        LGameDefinition::LoadSummary summary = LGameDefinition::loadDefinitions(records);
        if (failWithContentProblems(*self, QVDefinitions::problemsForPlay(records, summary, kFile)))
            return;
        loadServices()->initializeSettings();
        self->executeDidFinish();
    });
}

// RigModels

void QVAppLoaderStateRigModels::executeState()
{
    QVAppLoaderState::executeState();
    Ref<QVAppLoaderStateRigModels> self = keep(*this);
    fetchBatch(*this,
        { "pets.rigAnimSet.gz", "pets_gfx_info.json.gz", "trains.rigAnimSet.gz", "trains_gfx_info.json.gz" }, [self] {
            Ref<LResourceCache> cache = LResourceCache::sharedCache();
            // Both file names are built from the kind: "pets" gives pets.rigAnimSet.gz and
            // pets_gfx_info.json.gz. The fetch list above spells out the same names, so a new kind
            // has to be added in both places.
            for (const char* kind : { "pets", "trains" }) {
                std::string setName = std::string(kind) + ".rigAnimSet.gz";
                std::optional<std::vector<uint8_t>> setData = cache->dataForCachedResource(setName);
                Ref<LRigAnimSetDef> set = makeRef<LRigAnimSetDef>();
                // Data missing from the cache is made into an error of the same type that
                // initWithData returns, so an absent set and a damaged one leave through the same
                // check.
                platform::Expected<void> built = setData
                    ? set->initWithData(std::move(*setData))
                    : platform::Expected<void>(platform::Error(LAppLoaderState::kNoFileDataErrorDomain, 0,
                        platform::Value::dictionary({ { "file", setName } })));
                // A damaged set registers nothing: the rigs that need it could never be drawn.
                if (!built) {
                    // The kinds are handled in order, so a damaged trains set ends the step when
                    // the pets set is already registered.
                    self->executeDidFinishWithError(built.error());
                    return;
                }
                LGameDefinition::registerDefinition(set);
                std::optional<std::vector<uint8_t>> gfx
                    = cache->dataForCachedResource(std::string(kind) + "_gfx_info.json.gz");
                // Unlike the animation set, the graphics info may be absent here: the kind is then
                // left without it and the loop goes on.
                if (gfx)
                    LGRigModelGfxDef::rigModelGfxDeserializeFromData(*gfx);
            }
            self->executeDidFinish();
        });
}

// StoreData

void QVAppLoaderStateStoreData::executeState()
{
    QVAppLoaderState::executeState();
    Ref<QVAppLoaderStateStoreData> self = keep(*this);
    static constexpr const char* kFile = "StoreResources.json.gz";
    fetchJSON(*this, kFile, [self](const platform::Value& storeData) {
        // Checked against the definitions loaded in the step before.
        if (failWithContentProblems(*self, QVStoreDefinitions::problemsForPlay(storeData, kFile)))
            return;
        // Nothing of the store is set up before the check has passed, so refused content leaves no
        // store classes, singleton or store services from this step. The classes are registered
        // before the singleton is given the data.
        LStore::registerStoreClasses();
        LStore::initSingletonWithData(storeData);
        QVStoreCatalogueServices::registerServices();
        QVStoreTownServices::registerShared();
        self->executeDidFinish();
    });
}

// Animations

void QVAppLoaderStateAnimations::executeState()
{
    QVAppLoaderState::executeState();
    Ref<QVAppLoaderStateAnimations> self = keep(*this);
    // The list comes from the manifest at the moment the step runs, so the manifest step must have
    // finished. Each file under the prefix has to arrive, including those this step does not
    // parse.
    fetchBatch(*this, LResourceCache::sharedCache()->manifest().namesWithPathPrefix("art/"), [self] {
        std::optional<platform::Value> frames = cachedJSON(*self, "art/anim_frame_data.json.gz");
        if (!frames)
            return;
        // The frames go in before the animations file is read. If that second file fails to parse,
        // the step ends with the error and the frames stay in their cache.
        LGFrameDataCache::sharedCache()->addFramesFromFrameInfoArray(*frames);
        std::optional<platform::Value> animations = cachedJSON(*self, "art/frame_animations.json.gz");
        if (!animations)
            return;
        LGAnimationCache::sharedCache()->addAnimationsFromInfoArray(*animations);
        self->executeDidFinish();
    });
}

// UIAssets

void QVAppLoaderStateUIAssets::executeState()
{
    QVAppLoaderState::executeState();
    Ref<LResourceCache> cache = LResourceCache::sharedCache();
    std::vector<std::string> names;
    // The folders are joined into one list so that a single batch covers them, and one file
    // missing from either of two folders fails the step. Names are appended in prefix order and
    // duplicates are not removed.
    for (const std::string& prefix : QVLoadFolders::forThisDevice().uiAssetPrefixes) {
        std::vector<std::string> folder = cache->manifest().namesWithPathPrefix(prefix);
        names.insert(names.end(), folder.begin(), folder.end());
    }
    Ref<QVAppLoaderStateUIAssets> self = keep(*this);
    fetchBatch(*this, std::move(names), [self] {
        // This file lies under "art/", the prefix the animations step fetches in full, so it is
        // read from the cache without being asked for by name here.
        std::optional<platform::Value> animations = cachedJSON(*self, "art/uikit_animations.json.gz");
        if (!animations)
            return;
        loadServices()->addUIKitAnimationsFromInfoArray(*animations);
        self->executeDidFinish();
    });
}

// Textures

int QVLoadTextureFolder(
    LResourceCache& cache, const std::string& folder, const std::map<std::string, std::string>& fetched)
{
    // The presence of the catalog settles the route: for the folder textures-hd the name tried is
    // textures-hd.catalog.ltc.gz. Once it is found, the single textures are not tried, even when
    // the catalog fails to load and the result is 0.
    if (std::optional<std::vector<uint8_t>> catalog = cache.dataForCachedResource(folder + ".catalog.ltc.gz")) {
        if (platform::Expected<void> added = LTTextureCatalog::sharedCatalog()->addEntriesFromData(std::move(*catalog));
            !added) {
            LLOG_ERROR(LogGroup::Load, "The texture catalog of %@ does not load: %@", folder, added.error());
            return 0;
        }
        return 1;
    }
    int loaded = 0;
    // The slash keeps sibling folders out: with the folder "textures", a bare prefix would also
    // match textures-hd/hero.pvr.ccz.
    const std::string prefix = folder + "/";
    for (const auto& [name, path] : fetched) {
        if (!name.starts_with(prefix))
            continue;
        // Only the last suffix counts: hero.pvr.ccz gives .ccz and is loaded, while hero.plist and
        // packed .gz data are passed over. Frame lists are picked up below, together with their
        // texture.
        std::string extension = std::filesystem::path(name).extension().string();
        if (extension == ".plist" || extension == ".gz")
            continue;
        // The key is the bare file name: textures-hd/ui/hero.pvr.ccz becomes "hero". The folder is
        // not part of it, so files of the same name in two subfolders get the same key.
        std::string key = std::filesystem::path(name).filename().string();
        if (key.ends_with(".pvr.ccz"))
            key.resize(key.size() - std::string_view(".pvr.ccz").size());
        // The block supplies the object for a new texture, an LGTexture2D, but the result comes
        // back as the base type; hence the checked cast before the debug name is set.
        Ref<CCTexture2D> texture = CCTextureCache::sharedTextureCache()->addPVRImage_forKey_format_class(
            path, key, "ccz", [] { return Ref<CCTexture2D>(makeRef<LGTexture2D>()); });
        // One texture that does not load is left out of the count and the others still go ahead.
        if (!texture)
            continue;
        texture->setShouldDeleteOpenGLTexture(true);
        if (auto* named = dynamic_cast<LGTexture2D*>(texture.get()))
            named->setDebugName(key);
        // The list must sit beside its texture: textures-hd/ui/hero.pvr.ccz looks for
        // textures-hd/ui/hero.plist. It is searched among the fetched names, whose values are the
        // paths to open. A texture without a list still counts as loaded.
        std::string listName = std::filesystem::path(name).parent_path().string() + "/" + key + ".plist";
        if (auto list = fetched.find(listName); list != fetched.end())
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile_texture(list->second, texture);
        ++loaded;
    }
    return loaded;
}

void QVAppLoaderStateTextures::executeState()
{
    QVAppLoaderState::executeState();
    std::string folder = QVLoadFolders::forThisDevice().textureFolder;
    // The display mode is switched before any texture of this step is loaded, and only for the
    // high-resolution folder. With no director, or one of another type, the cast gives null and
    // nothing changes.
    if (folder == "textures-hd") {
        if (auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector()))
            director->enableRetinaDisplay(true);
    }
    Ref<LResourceCache> cache = LResourceCache::sharedCache();
    std::vector<std::string> names = cache->manifest().namesWithPathPrefix(folder + "/");
    // A catalog lies beside its folder, not in it: textures-hd.catalog.ltc.gz does not begin with
    // "textures-hd/", so the prefix search misses it. The suffix search brings in the catalogs of
    // other folders too.
    std::vector<std::string> catalogs = cache->manifest().namesWithPathSuffix(".catalog.ltc.gz");
    names.insert(names.end(), catalogs.begin(), catalogs.end());
    Ref<QVAppLoaderStateTextures> self = keep(*this);
    std::vector<std::string> requested = names;
    // fetchBatch does not fit here, because its block is not given the table of names and paths
    // that QVLoadTextureFolder needs.
    cache->fetchResources_didFinishBlock(requested, [self, folder, names](const PathTable& paths) {
        if (self->isCancelled())
            return;
        if (!LAppLoaderState::validateResources_paths(names, paths)) {
            self->executeDidFailToDownloadResources_paths(names, paths);
            return;
        }
        // The count is not looked at: once the files have arrived, the step finishes whatever
        // number was loaded.
        QVLoadTextureFolder(*LResourceCache::sharedCache(), folder, paths);
        self->executeDidFinish();
    });
}

// Audio

void QVAppLoaderStateAudio::executeState()
{
    QVAppLoaderState::executeState();
    Ref<QVAppLoaderStateAudio> self = keep(*this);
    Ref<LAudioSystem> audio = LAudioSystem::petsAudioSystem();
    const std::vector<std::string>& names = LAudioSystem::UISoundNames();
    // The table's first slot is "no sound": it is asked for and never loads.
    const int sounds = int(std::count_if(names.begin(), names.end(), [](const std::string& n) { return !n.empty(); }));
    audio->preloadSounds_didFinishBlock(names, [self, sounds](int loaded, int) {
        if (self->isCancelled())
            return;
        // With one empty slot and 20 named sounds, the expected number is 20: 20 loaded logs
        // nothing, 19 logs a line. Both cases go on to the music.
        if (loaded < sounds)
            LLOG_INFO(LogGroup::Load, "%d of %d interface sounds preloaded", loaded, sounds);
        // Started from the callback of the sounds, so the music follows them and the step ends
        // after both. Its result flag is ignored, which lets the game start without music.
        LAudioSystem::petsAudioSystem()->preloadBackgroundMusic_didFinishBlock(
            "audio/QV_Background_Music.m4a", [self](bool) {
                if (!self->isCancelled())
                    self->executeDidFinish();
            });
    });
}

// GameModel

void QVAppLoaderStateGameModel::executeState()
{
    QVAppLoaderState::executeState();
    LLOG_DEBUG(LogGroup::Load, "Loading player");
    if (isCancelled())
        return;
    // Registered before the request goes out, and so before the callback reads the save file.
    QVSaveGameClasses::registerAll();
    int64_t userId = QVUserConnection::instance()->userId();
    Ref<QVAppLoaderStateGameModel> self = keep(*this);
    // The choice itself is the saved-game loader's; the step only makes sure that a
    // cancelled load puts no game in use.
    auto choose = [self](const QVSaveGameLoader::ServerAnswer& server) {
        if (self->isCancelled())
            return;
        // Read again and not captured from outside, so the choice is made for the user logged in
        // when the answer arrives. The outer id only selects the key to request.
        int64_t userId = QVUserConnection::instance()->userId();
        // The file is read only after the server has answered or failed, so the choice works with
        // its content at that moment.
        platform::Expected<Ref<QVSaveGame>> local = QVSaveGame::readSaveFile(QVSaveGame::kSaveFileName);
        // A save file that cannot be read is not passed over in favour of the server copy: the
        // error becomes LocalFileUnusable, no choice is made and the step fails with the original
        // description.
        platform::Expected<QVSaveGameLoader::Choice> choice = local
            ? QVSaveGameLoader::chooseSaveGame(std::move(local.value()), server, userId)
            : platform::Expected<QVSaveGameLoader::Choice>(platform::Error(QVSaveGameErrorDomain,
                QVSaveGameLoader::LocalFileUnusable,
                platform::Value::dictionary({ { "NSLocalizedDescription", local.error().localizedDescription() } })));
        if (!choice) {
            self->executeDidFinishWithError(choice.error());
            return;
        }
        QVSaveGameLoader::useChoice(*choice, userId);
        // The source is only a label kept by the loader. When the loader is gone, the label is
        // dropped and the chosen game is in use all the same.
        if (Ref<QVAppLoader> loader = self->qvAppLoader())
            loader->setSaveGameChoice(choice->source == QVSaveGameLoader::Source::LocalFile ? "local file"
                    : choice->source == QVSaveGameLoader::Source::ServerCopy                ? "server copy"
                                                                                            : "new game");
        self->executeDidFinish();
    };
    LNetworkRequests::requestDataGet_finishedBlock_failedBlock(
        platform::Value::array({ QVSaveGame::modelKeyForPlayerId(userId) }),
        [choose](const platform::Value& reply) {
            choose({ QVSaveGameLoader::serverCopyFromReply(reply), false });
        },
        [choose](const platform::Error& error) {
            LLOG_ERROR(
                LogGroup::Load, "Could not fetch the server copy of the saved game: %@", error.localizedDescription());
            // A failed request does not end the step. The choice is made without a server copy,
            // and the true flag says that the request failed, as opposed to an answer that held no
            // copy.
            choose({ nullptr, true });
        });
}

// Finalize

void QVAppLoaderStateFinalize::executeState()
{
    QVAppLoaderState::executeState();
    // Finalize works on the models of the game in use, so the saved-game step must have applied
    // its choice first.
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    QV_ASSERT(player, "Local player was nil!");
    QVUserDefaults::setLastLoginDate(platform::Date { platform::Clock::shared().wallTime() });
    Ref<QVLoadStepServices> services = loadServices();
    services->applyUserGameSettings();
    if (Ref<LStore> store = LStore::sharedStore())
        services->requestAppStoreProducts(store->appStoreIdentifiers());
    services->startObservingStore();
    // The stable is looked up here and again below, so that the station's track check falls
    // between the pet counts and the start of the check-in system.
    if (Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable()) {
        stable->generatePetCounts();
    }
    if (Ref<QVTrainStationModel> station = QVTrainStationModel::station())
        station->checkForTracksToAdd();
    if (Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable())
        stable->startPetCheckinSystem();
    LGameTimer::sharedTimer()->startTimer();
    QVAnalyticsManager::getInstance()->startSession();
    QVAppDelegate::theAppDelegate()->reportLaunchAnalytics();
    // Comes after the pet counts and the track check, so this call does not switch on automatic
    // saving until they are done.
    if (Ref<QVSaveGame> saveGame = QVSaveGame::localSaveGame())
        saveGame->enableAutoPersist(true);
    services->registerMessages();
    LDefinitionProxy<QVGameplayDefaultDef> gameplay = QVGameplayDefaultDef::getDefault();
    Ref<LMessageCenter> inbox = LMessageCenter::defaultCenter();
    if (gameplay.hasValidGameDefinition()) {
        // Clamped before the cast, because a negative number turned into uint32_t becomes huge: -1
        // would give 4294967295 seconds, but is set to 0 here. A value of 300 stays 300.
        inbox->setPollingIntervalSeconds(uint32_t(std::max<int32_t>(gameplay->secondsToMessagePoll(), 0)));
        inbox->setDeleteIntervalSeconds(uint32_t(std::max<int32_t>(gameplay->secondsToMessageDelete(), 0)));
    }
    // Switched on after the intervals are set, so polling begins with them. Without a valid
    // gameplay definition it still starts, with the intervals the message center already has.
    inbox->setEnablePolling(true);
    services->refreshFriendsAndRegisterGameCenterUser();
    if (gameplay.hasValidGameDefinition()) {
        Ref<LAudioSystem> audio = LAudioSystem::petsAudioSystem();
        audio->setSoundVolume(gameplay->soundVolume());
        audio->setBackgroundMusicVolume(gameplay->backgroundMusicVolume());
    }
    // Static, so it outlasts the step: when the load runs again in the same process, the event is
    // not sent a second time.
    static bool reportedCloud = false;
    if (!reportedCloud) {
        reportedCloud = true;
        QVAnalyticsManager::getInstance()->addEvent_action_name_value(
            "iCloud", "Using", {}, QVGameUtilities::osSupportsICloud() ? "Yes" : "No");
    }
    // Called directly, since this step waits for no callback; work the services carry on with
    // later does not hold up the end of the load.
    executeDidFinish();
}
