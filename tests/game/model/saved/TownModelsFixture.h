/*
 * Loads the sample definition files, then a few definitions of its own, and registers two stub
 * services that record what the models ask of them. Both stubs are members, so a test reads their
 * lists directly after driving the models. A test calls newGame first, then place for more
 * buildings, as place works on the local town. The destructor takes the stubs out of the service
 * registry again.
 */
#pragma once

// A new game of the sample content in use, with the store and reward services the
// town models ask for: the default house is the cottage, every reward generated is a
// new numbered object, and rewards granted are recorded.

#include "ModelTestFixture.h"

#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/events/QVRewardServices.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTownModel.h"
#include "game/model/saved/QVTownServices.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Services.h"

#include <filesystem>
#include <string>
#include <vector>

class TownTestServices : public QVTownServices {
public:
    Ref<LGameDefinition> pickRandomHouse() override
    {
        return LGameDefinition::definition_withType("house_cottage", "HousingDef");
    }
    bool isDefaultHousingDef(const LGameDefinitionProtocol& def) override
    {
        // The same identifier as pickRandomHouse returns, so a house picked at random also counts
        // as the default one.
        return def.definitionIdentifier() == "house_cottage";
    }
    // Only records the identifier; no count is kept and nothing is taken from a real inventory.
    void addStoreObjectToInventory(const std::string& identifier) override { inventory.push_back(identifier); }
    std::vector<std::string> inventory;
};

class NumberedReward : public platform::Object {
public:
    explicit NumberedReward(int number)
        : number(number)
    {
    }
    // Tells rewards apart: two rewards with the same number came from one generateNewReward call.
    int number;
};

class CountingRewardServices : public QVRewardServices {
public:
    bool isValidRewardDef(const Ref<platform::Object>& rewardDef) override { return static_cast<bool>(rewardDef); }
    Ref<platform::Object> generateNewReward(platform::Object&, const platform::Value&) override
    {
        // Counts up before use, so the first reward is number 1 and a reward made a second time
        // would be number 2.
        return makeRef<NumberedReward>(++generated);
    }
    // Left empty, so a number reaches granted only through grantImmediateReward.
    void addReward(platform::Object&, platform::Object&, const platform::Value&, bool) override { }
    platform::Value grantImmediateReward(platform::Object& reward) override
    {
        // The cast is unchecked: only rewards made by generateNewReward may be granted through
        // this stub.
        granted.push_back(static_cast<NumberedReward&>(reward).number);
        return platform::Value::array({});
    }
    platform::Value isoLootObjects(platform::Object&) override { return platform::Value::array({}); }
    int generated = 0;
    std::vector<int> granted;
};

class TownModelsFixture : public ModelTestFixture {
protected:
    TownModelsFixture()
    {
        namespace fs = std::filesystem;
        for (const char* file : { "buildings", "colours", "dreams", "levels", "pets", "tasks", "town", "tuning" }) {
            platform::Expected<std::string> text
                = platform::readTextFile(fs::path(QV_CONTENT_DIR) / "definitions" / (std::string(file) + ".json"));
            // An unreadable file is skipped without a failure here; it shows later, when a test
            // misses one of its definitions.
            if (text)
                loadDefinitions(*text);
        }
        // The expansion_data order matters: it names the store object for the first clearing, then
        // for the second.
        loadDefinitions(R"([
          {"def_type": "GameplayDefaultDef", "def_identifier": "default", "seconds_to_auto_persist": 5,
           "expansion_data": ["clear_expansion_1", "clear_expansion_2"],
           "delight_decay_per_minute": 2, "delight_cooldown_minutes": 1},
          {"def_type": "PlayerDefaultDef", "def_identifier": "default", "initial_soft_currency": 500},
          {"def_type": "TaskDef", "def_identifier": "task_100", "build_time_seconds": 100},
          {"def_type": "TaskDef", "def_identifier": "task_10", "build_time_seconds": 10}])");
        // Members are built before this body runs, so both stubs exist by now. They are registered
        // under their interface types, which is how the models look them up.
        platform::Services::set<QVTownServices>(services);
        platform::Services::set<QVRewardServices>(rewards);
    }
    ~TownModelsFixture() override
    {
        // Taken out so that the next test does not find the stubs of this one.
        platform::Services::remove<QVRewardServices>();
        platform::Services::remove<QVTownServices>();
    }

    // A new game in use, its starting pets granted.
    Ref<QVSaveGame> newGame()
    {
        Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(42);
        QVSaveGame::setLocalSaveGame(game);
        game->finalizeSaveGame(true);
        return game;
    }
    static Ref<LGameDefinitionProtocol> def(const char* type, const char* identifier)
    {
        return LGameDefinitionProxy::proxyForType_andIdentifier(type, identifier);
    }
    // A building of that definition placed in the local town.
    static Ref<QVBuildingModel> place(const char* type, const char* identifier, float x, float y)
    {
        Ref<QVBuildingModel> building = QVBuildingModel::createForBuildingDef(def(type, identifier));
        // Located before it is added, so the town never holds it at another spot.
        building->setGridLocation(x, y);
        QVTownModel::localTown()->addBuildingToCity(*building);
        return building;
    }
    // newGame does not start the timer: a test that waits with runFor calls this first.
    void startTimer() { LGameTimer::sharedTimer()->startTimer(); }

    Ref<TownTestServices> services = makeRef<TownTestServices>();
    Ref<CountingRewardServices> rewards = makeRef<CountingRewardServices>();
};
