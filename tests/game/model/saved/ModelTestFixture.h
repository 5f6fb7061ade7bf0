#pragma once

// A clean game-model world for one test: a manual clock driving the main run loop,
// a fresh game timer, notification centre and coalescing queue, no saved game in
// use, the saved-game classes registered and no definitions but the ones the test
// loads. Everything is put back at the end.

#include "base/core/LGameTimer.h"
#include "base/core/LLocalFileManager.h"
#include "base/core/LSynchronizedDate.h"
#include "base/core/NSObjectLNotifications.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/model/saved/QVModelAnalyticsServices.h"
#include "game/model/saved/QVPurchaseReportServices.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVSaveGameClasses.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The saved game's analytics events, handed to a test's recorder.
class RecordingModelAnalytics final : public QVModelAnalyticsServices {
public:
    using Record = std::function<void(const std::string& category, const std::string& action,
        const std::optional<std::string>& name, const std::optional<std::string>& value)>;
    explicit RecordingModelAnalytics(Record record)
        : m_record(std::move(record))
    {
    }
    void recordAnalyticsEvent(const std::string& category, const std::string& action,
        const std::optional<std::string>& name, const std::optional<std::string>& value) override
    {
        m_record(category, action, name, value);
    }

private:
    Record m_record;
};

// The model's process state, shared by the fixtures below and the server tests.
struct ModelWorld {
    static void reset()
    {
        QVSaveGame::setLocalSaveGame(nullptr);
        LGameTimer::resetSharedTimer();
        platform::RunLoop::main().reset();
        NSObject::resetLNotifications();
        platform::NotificationCenter::reset();
        platform::Services::remove<QVModelAnalyticsServices>();
        platform::Services::remove<QVPurchaseReportServices>();
        LGameDefinition::clearDefinitions();
        LSynchronizedDate::sharedDate().reset();
    }

    static void setUp()
    {
        reset();
        QVDefinitions::definitionSetup();
        QVSaveGameClasses::registerAll();
        removeSaveFile();
    }

    static void removeSaveFile()
    {
        LLocalFileManager& files = LLocalFileManager::getInstance();
        if (files.fileExists(QVSaveGame::kSaveFileName))
            files.removeFile(QVSaveGame::kSaveFileName);
    }

    // Loads definition records given as a JSON array text; the test fails on bad JSON.
    static void loadDefinitions(std::string_view json)
    {
        platform::Expected<platform::Value> records = platform::parseJSON(json);
        ASSERT_TRUE(records.hasValue()) << json;
        LGameDefinition::loadDefinitions(records.value());
    }

    // A small, complete set of the definitions the saved game reads.
    static void loadStandardDefinitions()
    {
        loadDefinitions(R"([
          {"def_type": "GameplayDefaultDef", "def_identifier": "default",
           "seconds_to_auto_persist": 5, "minutes_to_server_data_synch": 10},
          {"def_type": "PlayerDefaultDef", "def_identifier": "default",
           "initial_xp": 0, "initial_soft_currency": 500, "initial_hard_currency": 10},
          {"def_type": "LevelCurveDef", "def_identifier": "default_level_curve", "level_entries": [
             {"xp_required": 0, "user_level": 1, "soft_currency_purchase_rate": 0.5},
             {"xp_required": 10, "user_level": 2, "soft_currency_purchase_rate": 2.5},
             {"xp_required": 30, "user_level": 3, "soft_currency_purchase_rate": 1}]},
          {"def_type": "TaskDef", "def_identifier": "task_100", "build_time_seconds": 100},
          {"def_type": "TaskDef", "def_identifier": "task_10", "build_time_seconds": 10},
          {"def_type": "TaskDef", "def_identifier": "task_0", "build_time_seconds": 0}
        ])");
    }
};

class ModelTestFixture : public ::testing::Test {
protected:
    ModelTestFixture() { ModelWorld::setUp(); }
    ~ModelTestFixture() override
    {
        ModelWorld::reset();
        ModelWorld::removeSaveFile();
    }

    static void loadDefinitions(std::string_view json) { ModelWorld::loadDefinitions(json); }
    static void loadStandardDefinitions() { ModelWorld::loadStandardDefinitions(); }
    void runFor(double seconds) { platform::RunLoop::main().runFor(seconds); }

    // One clock for the whole process: a run loop of another thread (the network's)
    // that waits while a manual clock is shared keeps using that clock afterwards.
    static platform::ManualClock& processClock()
    {
        static platform::ManualClock* clock = new platform::ManualClock;
        return *clock;
    }

    platform::ManualClock& m_clock = processClock();
    platform::Clock::ScopedOverride m_clockOverride { m_clock };
};
