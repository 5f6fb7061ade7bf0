/*
 * Checks the definitions behind timed tasks: the speed boost table that turns remaining time into
 * a store item, the fields and references of building tasks, and attachment lists. The references
 * are proxies that carry a type and identifier and look up their target when asked, so a reference
 * can exist while its target does not. The tests therefore keep apart a missing field, a named but
 * unloaded target and a loaded one.
 */
#include "DefinitionsFixture.h"

#include "game/model/definitions/LSpeedBoostDef.h"
#include "game/model/definitions/QVAttachmentDef.h"
#include "game/model/definitions/QVBuildingProductDef.h"
#include "game/model/definitions/QVBuildingUpgradeDef.h"

#include <limits>

using Definitions_Tasks = DefinitionsFixture;

TEST_F(Definitions_Tasks, SpeedBoostPicksTheBandTheRemainingTimeFallsIn)
{
    // The seconds are widths of bands laid end to end, not limits: 10, 50 and 100 end at 10, 60
    // and 160.
    load(R"([{"def_type": "SpeedBoostDef", "def_identifier": "bands", "entries": [
                {"seconds": 10, "store_item_id": "a"}, {"seconds": 50, "store_item_id": "b"},
                {"seconds": 100, "store_item_id": "c"}]},
             {"def_type": "SpeedBoostDef", "def_identifier": "zero_first", "entries": [
                {"seconds": 0, "store_item_id": "first"}, {"seconds": 5, "store_item_id": "second"}]},
             {"def_type": "SpeedBoostDef", "def_identifier": "empty"}])");
    Ref<LSpeedBoostDef> bands = LSpeedBoostDef::definition("bands");
    ASSERT_EQ(bands->entryCount(), 3u);
    EXPECT_EQ(bands->entries()[1], (LSpeedBoostDef::Entry { 50, "b" }));
    struct Case {
        double seconds;
        const char* item;
    };
    // A band's end belongs to the next band: 59.9 is below 60 and gives "b", while 60 gives "c".
    // Times past the last end stay in the last band, and negative times and NaN fall in the first.
    for (Case c : { Case { 0, "a" }, Case { 9.99, "a" }, Case { 10, "b" }, Case { 59.9, "b" }, Case { 60, "c" },
             Case { 159, "c" }, Case { 100000, "c" }, Case { -3, "a" },
             Case { std::numeric_limits<double>::infinity(), "c" },
             Case { -std::numeric_limits<double>::infinity(), "a" },
             Case { std::numeric_limits<double>::quiet_NaN(), "a" } })
        EXPECT_EQ(bands->storeItemIdForDuration(c.seconds), std::optional<std::string>(c.item)) << c.seconds;
    // A band of width 0 ends at 0, and 0 is not below 0, so even no remaining time moves on to the
    // second entry.
    EXPECT_EQ(LSpeedBoostDef::definition("zero_first")->storeItemIdForDuration(0), "second");
    EXPECT_EQ(LSpeedBoostDef::definition("empty")->storeItemIdForDuration(5), std::nullopt);
}

TEST_F(Definitions_Tasks, TaskFieldsReferencesAndTheirAbsence)
{
    load(R"([{"def_type": "BuildingUpgradeDef", "def_identifier": "build", "cost_item": "cost_x",
              "build_time_seconds": 30, "cash_reward_bonus_multiplier": 1.5, "auto_complete": 1, "reward_level": 2.5,
              "speed_boost": "boost", "completion_reward": "reward_build",
              "in_progress_attachment": "dust", "completed_attachment": "sparkle"},
             {"def_type": "BuildingProductDef", "def_identifier": "bare"},
             {"def_type": "SpeedBoostDef", "def_identifier": "boost"},
             {"def_type": "AttachmentDef", "def_identifier": "dust", "attachment_points": ["attach_top"],
              "animations": ["anim_dust"]}])");
    Ref<QVBuildingUpgradeDef> build = QVBuildingUpgradeDef::definition("build");
    EXPECT_EQ(build->costItemId(), "cost_x");
    EXPECT_EQ(build->buildTime(), 30);
    EXPECT_FLOAT_EQ(build->cashBonusMultiplier(), 1.5f);
    EXPECT_TRUE(build->autoComplete());
    EXPECT_FLOAT_EQ(build->rewardLevel(), 2.5f);
    EXPECT_EQ(build->remainingTimeLocalizedKey(), "task.generic.progress.time");
    EXPECT_EQ(build->speedBoostDef().get(), LSpeedBoostDef::definition("boost").get());
    // The description shows the stored type and identifier without needing the reward, which this
    // data does not define.
    EXPECT_EQ(build->completionReward()->description(), "<LGameDefinitionProxy (LRewardDef, reward_build)>");
    EXPECT_EQ(build->inProgressAttachments()->animations(), (std::vector<std::string> { "anim_dust" }));
    EXPECT_TRUE(build->inProgressAttachments().hasValidGameDefinition());
    // "sparkle" is named by the task but is not in the data, so the reference has nothing to lead
    // to.
    EXPECT_FALSE(build->completedAttachments().hasValidGameDefinition());

    Ref<QVBuildingProductDef> bare = QVBuildingProductDef::definition("bare");
    EXPECT_FALSE(bare->speedBoostDef());
    EXPECT_FALSE(bare->autoComplete());
    EXPECT_EQ(bare->costItemId(), "");
    EXPECT_FALSE(bare->inProgressAttachments());
    // With no reward field the task still hands out a proxy, unlike the attachments above, and the
    // failure comes only when its definition is asked for.
    EXPECT_NE(notFoundReason([&] { bare->completionReward()->definition(); }), "");
}

TEST_F(Definitions_Tasks, AttachmentListsAreEmptyWhenMissingOrNotLists)
{
    // A single text in place of a list is not taken as a list of one; it gives an empty list.
    load(R"([{"def_type": "AttachmentDef", "def_identifier": "a", "attachment_points": ["p1", "p2"]},
             {"def_type": "AttachmentDef", "def_identifier": "b", "animations": "anim"}])");
    EXPECT_EQ(QVAttachmentDef::definition("a")->attachmentPoints(), (std::vector<std::string> { "p1", "p2" }));
    EXPECT_TRUE(QVAttachmentDef::definition("a")->animations().empty());
    EXPECT_TRUE(QVAttachmentDef::definition("b")->animations().empty());
}
