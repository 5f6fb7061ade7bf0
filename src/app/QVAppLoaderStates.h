#pragma once

// The thirteen load steps of QVAppLoader, in run order. Each fetches its files through
// the shared resource cache (or talks to the game server) and hands the contents to the
// service that owns them; every completion does nothing once its step was cancelled.

#include "app/QVAppLoader.h"
#include "view/world/textures/QVLoadFolders.h"

#include <map>
#include <string>

class LResourceCache;

#define QV_LOAD_STEP(Name)                                                                                             \
    class Name final : public QVAppLoaderState {                                                                       \
    public:                                                                                                            \
        std::string className() const override { return #Name; }                                                       \
        void executeState() override;                                                                                  \
    };

// A server login through the user connection.
QV_LOAD_STEP(QVAppLoaderStateLogin)
// The server's manifest merged into the cache; orphaned cache files deleted.
QV_LOAD_STEP(QVAppLoaderStateManifest)
// "buildinfo.json" to the user default "build_id"; never fails.
QV_LOAD_STEP(QVAppLoaderStateBuildInfo)
// The current language's string file to the string table.
QV_LOAD_STEP(QVAppLoaderStateStrings)
// The definition classes, then "GameplayResources.json.gz", then the game settings.
QV_LOAD_STEP(QVAppLoaderStateDefinitions)
// The pets' and trains' rig sets and rig graphics.
QV_LOAD_STEP(QVAppLoaderStateRigModels)
// "StoreResources.json.gz" to the store catalogue.
QV_LOAD_STEP(QVAppLoaderStateStoreData)
// Everything under "art/"; the frame data and frame animations.
QV_LOAD_STEP(QVAppLoaderStateAnimations)
// The UI asset folder(s); the UI animations.
QV_LOAD_STEP(QVAppLoaderStateUIAssets)
// The texture folder and every texture catalog.
QV_LOAD_STEP(QVAppLoaderStateTextures)
// The interface sounds and the background music; never fails.
QV_LOAD_STEP(QVAppLoaderStateAudio)
// The saved game: the server's copy, the save file, the choice; see QVSaveGameLoader.
QV_LOAD_STEP(QVAppLoaderStateGameModel)
// Starts the game's services; synchronous.
QV_LOAD_STEP(QVAppLoaderStateFinalize)

#undef QV_LOAD_STEP

// Loads a fetched texture folder: its binary catalog ("<folder>.catalog.ltc.gz") when the
// cache has one, and nothing else; otherwise every fetched texture with its frame list.
// The number of textures (or catalogs) loaded.
int QVLoadTextureFolder(
    LResourceCache& cache, const std::string& folder, const std::map<std::string, std::string>& fetched);
