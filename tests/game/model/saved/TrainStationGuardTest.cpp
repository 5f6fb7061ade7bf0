// The train station's track list is content: a list whose items the catalogue lacks,
// are not items or have no lock adds no track and says why in the log; a list that never
// stops unlocking is cut off after its guard of passes.

#include "ModelTestFixture.h"

#include "base/core/LLogger.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Services.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using TrackItemState = QVTrainStationStoreServices::TrackItemState;

// A catalogue that answers each identifier from a table (everything else unlocked).
struct TrackCatalogue final : QVTrainStationStoreServices {
    std::map<std::string, TrackItemState> states;
    TrackItemState trackStoreItemState(const std::string& identifier) override
    {
        auto found = states.find(identifier);
        return found == states.end() ? TrackItemState::Unlocked : found->second;
    }
};

class Model_TrainStationGuard : public ModelTestFixture {
protected:
    Model_TrainStationGuard()
    {
        loadStandardDefinitions();
        LLogger::sharedLogger().addReporter_withName(m_log, "train-station-guard-test");
        platform::Services::set<QVTrainStationStoreServices>(m_catalogue);
    }
    ~Model_TrainStationGuard() override { LLogger::sharedLogger().removeReporterNamed("train-station-guard-test"); }

    // The gameplay tuning with a track list of `count` items named track_0, track_1, ...
    static void loadTrackList(size_t count)
    {
        std::string ids;
        for (size_t index = 0; index < count; ++index)
            ids += platform::stringWithFormat("%s\"track_%zu\"", index ? ", " : "", index);
        loadDefinitions(R"([{"def_type": "GameplayDefaultDef", "def_identifier": "default",
            "seconds_to_auto_persist": 5, "train_track_store_items": [)"
            + ids + "]}]");
    }

    testsupport::LogLines m_log;
    Ref<TrackCatalogue> m_catalogue = makeRef<TrackCatalogue>();
};

} // namespace

TEST_F(Model_TrainStationGuard, ABadTrackListLogsAndAddsNoTrack)
{
    struct Case {
        TrackItemState state;
        const char* logged;
    };
    for (const Case& row : { Case { TrackItemState::Missing, "No store item for purchase track state!" },
             Case { TrackItemState::NotAnItem, "Unexpected class type for item!" },
             Case { TrackItemState::NoLock, "Track store item is expected to have a lock!" } }) {
        loadTrackList(3);
        m_catalogue->states = { { "track_0", row.state } };
        m_log.lines.clear();
        Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(7);
        game->trainStation()->checkForTracksToAdd();
        EXPECT_EQ(game->trainStation()->tracks().size(), 0u) << row.logged;
        EXPECT_TRUE(m_log.mentions(row.logged)) << row.logged;
    }
}

TEST_F(Model_TrainStationGuard, AListThatNeverStopsUnlockingIsCutOffAfterTheGuard)
{
    loadTrackList(size_t(QVTrainStationModel::kMaxTrackPasses) + 5);
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(7);
    game->trainStation()->checkForTracksToAdd();
    EXPECT_EQ(game->trainStation()->tracks().size(), size_t(QVTrainStationModel::kMaxTrackPasses));
    EXPECT_TRUE(m_log.mentions("Breaking out of infinite loop in train station. Something is broken!"));
}
