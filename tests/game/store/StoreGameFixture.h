#pragma once

// A new game of the sample content with the real store: the sample definitions (the
// store's own included), the sample store data as the shared catalogue with the
// game's data service, and the store's answers to the model registered.

#include "../model/saved/ModelTestFixture.h"

#include "game/model/definitions/QVDefinitionServices.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreAmount.h"
#include "game/store/catalogue/LStoreObject.h"
#include "game/store/definitions/QVStoreDefinitions.h"
#include "game/store/services/QVStoreCatalogueServices.h"
#include "game/store/services/QVStoreTownServices.h"
#include "platform/foundation/FileUtil.h"
#include "support/BuildTree.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

class StoreGameFixture : public ModelTestFixture {
protected:
    StoreGameFixture() { loadSampleStore(); }

public:
    // The sample definitions and store data, the catalogue shared with the game's data
    // service and the store's answers to the model registered (also for fixtures of
    // their own, over a running server).
    static void loadSampleStore()
    {
        namespace fs = std::filesystem;
        QVStoreDefinitions::definitionSetup();
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry :
            fs::directory_iterator(fs::path(testsupport::sourceTreePath("content")) / "definitions"))
            files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        // One load of all the files, as the pack joins them, so that references resolve.
        std::vector<platform::Value> records;
        for (const fs::path& file : files) {
            platform::Expected<std::string> text = platform::readTextFile(file);
            platform::Expected<platform::Value> array
                = text ? platform::parseJSON(*text) : platform::Expected<platform::Value>(text.error());
            EXPECT_TRUE(array.hasValue()) << file;
            if (!array)
                continue;
            // The notification definitions belong to the social library above the store.
            for (const platform::Value& record : array->arrayItems()) {
                std::string type = record["def_type"].stringValue();
                if (type != "NotificationDefaultDef" && type != "NotificationDef")
                    records.push_back(record);
            }
        }
        LGameDefinition::LoadSummary summary = LGameDefinition::loadDefinitions(platform::Value::array(records));
        EXPECT_TRUE(summary.findings.empty()) << summary.findings.front().domain;
        EXPECT_EQ(summary.skipped, 0u);
        LStore::registerStoreClasses();
        platform::Expected<std::string> storeText = platform::readTextFile(storeDataPath());
        platform::Expected<platform::Value> storeData
            = storeText ? platform::parseJSON(*storeText) : platform::Expected<platform::Value>(storeText.error());
        EXPECT_TRUE(storeData.hasValue()) << storeDataPath();
        LStore::initSingletonWithData(storeData ? *storeData : platform::Value::array());
        QVStoreCatalogueServices::registerServices();
        QVStoreTownServices::registerShared();
    }

protected:
    ~StoreGameFixture() override
    {
        LStore::purgeSharedStore();
        QVStoreDefinitions::resetLoadedLists();
    }

public:
    static std::filesystem::path storeDataPath()
    {
        return std::filesystem::path(testsupport::sourceTreePath("content")) / "store" / "store.json";
    }

protected:
    // A new game in use, its starting pets granted.
    Ref<QVSaveGame> newStoreGame()
    {
        Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
        QVSaveGame::setLocalSaveGame(game);
        game->finalizeSaveGame(true);
        return game;
    }
};
