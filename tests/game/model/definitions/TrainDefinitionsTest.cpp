// Train and task-modifier definitions: their fields, the trains a new track may be given,
// and a modifier reference that does not resolve.

#include "DefinitionsFixture.h"

#include "game/model/definitions/QVTaskModifierDef.h"
#include "game/model/definitions/QVTrainDef.h"
#include "platform/foundation/Random.h"

#include <set>

using Definitions_Trains = DefinitionsFixture;

namespace {

// Steam and coal are the two trains marked for granting. Steam also fills the other fields, while
// coal names no modifier. Express has a modifier but no mark, so it must never be picked, and
// ghost names a modifier that does not exist.
constexpr std::string_view kTrains = R"([
  {"def_type": "TaskModifierDef", "def_identifier": "fast", "reward_percentage_modifier": 25,
   "completion_time_percentage_modifier": 50},
  {"def_type": "TaskModifierDef", "def_identifier": "bare"},
  {"def_type": "TrainDef", "def_identifier": "steam", "rig_type": "loco", "train_type": "steam",
   "train_icon_name": "Icon_steam", "can_grant_on_new_track": true, "task_modifier_def": "fast",
   "parallax_speed": 60.5, "parallax_warp_speed_multiplier": 3},
  {"def_type": "TrainDef", "def_identifier": "coal", "can_grant_on_new_track": true},
  {"def_type": "TrainDef", "def_identifier": "express", "task_modifier_def": "fast"},
  {"def_type": "TrainDef", "def_identifier": "ghost", "task_modifier_def": "gone"}])";

} // namespace

TEST_F(Definitions_Trains, FieldsModifiersAndUnresolvedReference)
{
    // The grantable trains are kept in static state, so trains registered by an earlier test have
    // to be dropped first.
    QVTrainDef::reset();
    LGameDefinition::LoadSummary summary = load(kTrains);
    // All six records count as loaded, ghost included: an unresolved modifier is a finding, not a
    // reason to reject the train.
    EXPECT_EQ(summary.loaded, 6u);
    ASSERT_EQ(summary.findings.size(), 1u) << "only the train naming a missing modifier is reported";
    EXPECT_NE(summary.findings[0].description().find("gone"), std::string::npos) << summary.findings[0].description();

    Ref<QVTrainDef> steam = QVTrainDef::definition("steam");
    ASSERT_TRUE(steam);
    EXPECT_EQ(steam->rigType(), "loco");
    EXPECT_EQ(steam->trainType(), "steam");
    EXPECT_EQ(steam->trainIconName(), "Icon_steam");
    // This reads can_grant_on_new_track, which the record sets to true.
    EXPECT_TRUE(steam->canUseAsDefaultMissionTrain());
    EXPECT_FLOAT_EQ(steam->parallaxSpeed(), 60.5f);
    EXPECT_FLOAT_EQ(steam->parallaxWarpSpeedMultiplier(), 3.0f);
    // Asserted first because the arrow calls below need a modifier that resolves.
    ASSERT_TRUE(steam->taskModifierDef().hasValidGameDefinition());
    EXPECT_EQ(steam->taskModifierDef()->rewardPercentageModifier(), 25);
    EXPECT_EQ(steam->taskModifierDef()->completionTimePercentageModifier(), 50);

    Ref<QVTrainDef> coal = QVTrainDef::definition("coal");
    // Coal and ghost are different cases. Without a named modifier the proxy itself tests false;
    // with a wrong name, the question is whether the proxy resolves.
    EXPECT_FALSE(coal->taskModifierDef()) << "no modifier named";
    EXPECT_FLOAT_EQ(coal->parallaxSpeed(), 0.0f);
    EXPECT_FALSE(QVTrainDef::definition("ghost")->taskModifierDef().hasValidGameDefinition());
    // A modifier without its keys reads 0 for both, as the content guide warns.
    EXPECT_EQ(QVTaskModifierDef::definition("bare")->completionTimePercentageModifier(), 0);
    EXPECT_EQ(QVTaskModifierDef::definition("bare")->rewardPercentageModifier(), 0);
}

TEST_F(Definitions_Trains, DefaultMissionTrainsArePickedAtRandomAndDroppedOnReset)
{
    QVTrainDef::reset();
    EXPECT_FALSE(QVTrainDef::randomDefaultMissionTrainDef()) << "no train may be given before any loads";
    load(kTrains);
    ASSERT_EQ(QVTrainDef::defaultMissionTrainDefs().size(), 2u);
    // A fixed seed makes the draws repeatable. With two candidates, 64 draws are ample for both to
    // turn up, so the set below shows that steam and coal are each reachable and that express and
    // ghost are not.
    platform::Random::seed(7);
    std::set<std::string> picked;
    for (int i = 0; i < 64; ++i) {
        LDefinitionProxy<QVTrainDef> train = QVTrainDef::randomDefaultMissionTrainDef();
        ASSERT_TRUE(train.hasValidGameDefinition());
        picked.insert(train->definitionIdentifier());
    }
    EXPECT_EQ(picked, (std::set<std::string> { "coal", "steam" })) << "only marked trains, each of them";
    // Reset empties the candidate list, and a pick from an empty list gives a proxy that tests
    // false instead of failing.
    QVTrainDef::reset();
    EXPECT_TRUE(QVTrainDef::defaultMissionTrainDefs().empty());
    EXPECT_FALSE(QVTrainDef::randomDefaultMissionTrainDef());
}
