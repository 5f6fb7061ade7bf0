// The saved-game mutation run over a played save (the tree qv-town saves): each node
// removed, nulled, made huge, negative or of the wrong type, one at a time, and each
// damaged save played for two hours of game time and saved again. A damaged save
// may be set aside or repaired, never abort the game or save a file that does not
// read back. The fuzz target qv_savegame_mutation_fuzz runs combinations of these.

#include "StoreGameFixture.h"

#include "fuzz/SaveMutation.h"

#include "base/core/LLogger.h"
#include "game/store/services/QVStoreRewardServices.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

class SaveMutationTest : public StoreGameFixture {
protected:
    SaveMutationTest()
    {
        QVStoreRewardServices::registerServices();
        m_rewardScreen = savemutation::payPostedRewards();
        // Thousands of repairs are logged; the console copy only slows the run.
        m_console = LLogger::sharedLogger().reporterNamed("Console");
        LLogger::sharedLogger().removeReporterNamed("Console");
    }
    ~SaveMutationTest() override
    {
        if (m_console)
            LLogger::sharedLogger().addReporter_withName(*m_console, "Console");
        platform::NotificationCenter::defaultCenter().removeObserver(*m_rewardScreen);
        platform::Services::remove<QVRewardServices>();
    }

    static platform::Value playedSave()
    {
        platform::Expected<std::string> text
            = platform::readTextFile(testsupport::sourceTreePath("tests/game/model/saved/fixtures/played-save.json"));
        platform::Expected<platform::Value> tree
            = text ? platform::parseJSON(*text) : platform::Expected<platform::Value>(text.error());
        EXPECT_TRUE(tree.hasValue());
        return tree ? *tree : platform::Value();
    }

    Ref<platform::Object> m_rewardScreen;
    Ref<LLogReporter> m_console;
};

// One run per kind of damage, so that the runs spread over the test shards. The
// fuzz target plays each save for two hours; here a minute of game time (several
// auto-saves and task ticks) keeps the whole set quick.
class SaveMutationKindTest : public SaveMutationTest, public ::testing::WithParamInterface<savemutation::Mutation> { };

TEST_P(SaveMutationKindTest, EveryNodeOfAPlayedSaveDamagedPlaysAndSavesAGameThatReadsBack)
{
    const platform::Value save = playedSave();
    std::string why;
    ASSERT_EQ(savemutation::playSave(platform::toJSON(save), why, 60), savemutation::Outcome::Played) << why;
    const std::vector<savemutation::Path> paths = savemutation::nodePaths(save);
    ASSERT_GT(paths.size(), 300u);
    size_t played = 0;
    for (const savemutation::Path& path : paths) {
        platform::Value tree = save;
        savemutation::mutate(tree, path, GetParam());
        savemutation::Outcome outcome = savemutation::playSave(platform::toJSON(tree), why, 60);
        EXPECT_NE(outcome, savemutation::Outcome::Failed) << savemutation::pathText(path) << ": " << why;
        played += outcome == savemutation::Outcome::Played;
    }
    // Most damage is repaired in place; a save is set aside only when a record it
    // cannot do without is unusable.
    EXPECT_GT(played, paths.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SaveMutationKindTest, ::testing::ValuesIn(savemutation::kAllMutations),
    [](const ::testing::TestParamInfo<savemutation::Mutation>& info) {
        std::string name = savemutation::mutationName(info.param);
        std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
        return name == "1" ? std::string("minusOne") : name;
    });
