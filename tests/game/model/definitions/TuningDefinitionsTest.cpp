/*
 * Checks the tuning definitions: the level curve, the gameplay and player defaults, and the
 * languages. Each test loads a small JSON batch and reads it through static accessors, which look
 * up a fixed identifier such as "default" and hand back a proxy that resolves on field access.
 * Some values are worked out at each read from the device profile or from registered services, so
 * those tests change the surroundings and ask the same proxy again. The pinned profile and the
 * debug settings service are shared state and are put back by the tests that set them.
 */
#include "DefinitionsFixture.h"

#include "game/model/definitions/QVDebugSettingsServices.h"
#include "game/model/definitions/QVDefinitionsGameUtilitiesProvider.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVLanguageDef.h"
#include "game/model/definitions/QVLevelCurveDef.h"
#include "game/model/definitions/QVPlayerDefaultDef.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Services.h"

#include <cstdint>
#include <limits>
#include <set>

using Definitions_Tuning = DefinitionsFixture;

namespace {

// A level curve of `count` entries whose xp_required is 100 times the index.
std::string curveRecord(int count)
{
    std::string entries;
    // The comma goes before each entry except the first, which keeps the array valid JSON. Entry
    // 2, for example, has xp_required 200, user_level 3 and reward r2.
    for (int i = 0; i < count; ++i)
        entries += (i ? "," : "")
            + platform::stringWithFormat(
                R"({"xp_required": %d, "user_level": %d, "soft_currency_purchase_rate": 1.5, "level_up_reward": "r%d"})",
                i * 100, i + 1, i);
    return R"([{"def_type": "LevelCurveDef", "def_identifier": "default_level_curve", "level_entries": [)" + entries
        + "]}]";
}

} // namespace

TEST_F(Definitions_Tuning, LevelCurveEntriesAreIndexedByLevelAndEndWithTheCurve)
{
    EXPECT_FALSE(QVLevelCurveDef::getLevelEntryForLevel(0)); // no curve yet
    load(curveRecord(30));
    ASSERT_TRUE(QVLevelCurveDef::defaultLevelCurve());
    EXPECT_EQ(QVLevelCurveDef::defaultLevelCurve()->levels().size(), 30u);
    // The argument is a zero-based index, while user_level in the records starts at 1. Index 29 is
    // therefore the thirtieth entry, with 29 * 100 = 2900 xp and user level 30.
    Ref<QVLevelEntryDef> last = QVLevelCurveDef::getLevelEntryForLevel(29);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->xpRequired(), 2900);
    EXPECT_EQ(last->userLevel(), 30);
    EXPECT_FLOAT_EQ(last->softCurrencyPurchaseRate(), 1.5f);
    EXPECT_EQ(last->levelUpReward()->definitionIdentifier(), "r29");
    EXPECT_EQ(last->levelUpReward().get(), last->levelUpReward().get()); // made once and kept
    // The entry gives just an identifier; the proxy supplies the type. No reward record is in this
    // batch, so the test reads the proxy's own name and type without resolving it.
    EXPECT_EQ(last->levelUpReward()->definitionType(), "LRewardDef");
    // Index 30 is one past the end. The largest uint32_t value goes further: a bounds check that
    // added 1 to it would wrap to 0 and let it through.
    EXPECT_FALSE(QVLevelCurveDef::getLevelEntryForLevel(30));
    EXPECT_FALSE(QVLevelCurveDef::getLevelEntryForLevel(std::numeric_limits<uint32_t>::max()));
}

TEST_F(Definitions_Tuning, LevelEntryFieldsKeepTheirReadingRules)
{
    // The xp value is 2^32 + 100, too large for 32 bits, and the level is given as text.
    load(R"([{"def_type": "LevelCurveDef", "def_identifier": "default_level_curve",
              "level_entries": [{"xp_required": 4294967396, "user_level": "7"}]}])");
    Ref<QVLevelEntryDef> entry = QVLevelCurveDef::getLevelEntryForLevel(0);
    ASSERT_TRUE(entry);
    // Read as a 32-bit int first: 2^32 + 100 does not survive.
    EXPECT_NE(entry->xpRequired(), 4294967396LL);
    // Text holding a number is accepted for a numeric field.
    EXPECT_EQ(entry->userLevel(), 7);
    // A reward the entry does not name is a proxy without identifier that fails on use.
    Ref<LGameDefinitionProxy> bonus = entry->petCheckinBonusReward();
    EXPECT_EQ(bonus->definitionIdentifier(), "");
    EXPECT_NE(notFoundReason([&] { bonus->definition(); }), "");
}

TEST_F(Definitions_Tuning, GameplayFieldsReadStoredAndOnAccess)
{
    // The record mixes forms on purpose: fractions in whole-number fields, a number written as
    // text, and identifiers with no record in the batch.
    load(R"([{"def_type": "GameplayDefaultDef", "def_identifier": "default",
        "min_zoom_level": 0.5, "max_zoom_level": 2, "min_zoom_level_ipad": 0.75, "max_zoom_level_ipad": 3,
        "max_active_pets": 3, "delight_cooldown_minutes": 2.9, "expansion_data": ["c1", "c2"],
        "travel_category_defs": ["available_missions", "nowhere"], "train_track_store_items": ["track_1"],
        "minutes_to_server_data_synch": 5, "seconds_to_auto_persist": "10",
        "loot": {"min_jump_height": 12.7, "num_bounces": 3, "max_jump_dist_x": 80.9, "max_jump_dist_y": 40,
                 "friction": 0.8},
        "sound_volume": 0.5, "train_enable_expression": "player.level >= 1", "building_default_scale": 1}])");
    LDefinitionProxy<QVGameplayDefaultDef> tuning = QVGameplayDefaultDef::getDefault();
    EXPECT_EQ(tuning.definitionIdentifier(), "default");
    EXPECT_EQ(tuning->maxActivePets(), 3);
    // 2.9 is cut to 2, not rounded to 3.
    EXPECT_EQ(tuning->delightCooldownInMinutes(), 2);
    EXPECT_EQ(tuning->secondsToAutoPersist(), 10);
    EXPECT_EQ(tuning->minutesToServerDataSynch(), 5);
    EXPECT_EQ(tuning->expansionData(), (std::vector<std::string> { "c1", "c2" }));
    EXPECT_EQ(tuning->trainTrackStoreItemIds(), (std::vector<std::string> { "track_1" }));
    ASSERT_EQ(tuning->travelCategoryList().size(), 2u);
    // The list keeps an entry for "nowhere" although nothing by that name is loaded here. Its
    // description needs just the type and identifier, so reading it does not raise.
    EXPECT_EQ(tuning->travelCategoryList()[1]->description(), "<LGameDefinitionProxy (TravelCategoryDef, nowhere)>");
    const Ref<QVLootAnimGameConstants>& loot = tuning->lootAnimGameConstants();
    // The jump height passes through a whole number before it becomes a float, so 12.7 reads as
    // 12. The x distance below does the same, 80.9 to 80, while friction keeps its fraction.
    EXPECT_FLOAT_EQ(loot->minJumpHeight(), 12.0f);
    EXPECT_EQ(loot->numBounces(), 3);
    EXPECT_EQ(loot->maxJumpDistance(), (platform::Point { 80.0f, 40.0f }));
    EXPECT_FLOAT_EQ(loot->friction(), 0.8f);
    EXPECT_FLOAT_EQ(tuning->soundVolume(), 0.5f);
    EXPECT_EQ(tuning->trainEnableExpression(), "player.level >= 1");
    // The record has no such expression, which reads as empty text.
    EXPECT_EQ(tuning->chartBoostEnableExpression(), "");
    EXPECT_FLOAT_EQ(tuning->buildingDefaultScale(), 1.0f);

    // The same proxy answers for both devices, so the key is chosen at each read and not at load:
    // 0.5 to 2 on the phone, 0.75 to 3 from the _ipad keys on the tablet.
    platform::DeviceProfile::pin(platform::DeviceProfile::phone());
    EXPECT_FLOAT_EQ(tuning->minZoomLevelForIdiom(), 0.5f);
    EXPECT_FLOAT_EQ(tuning->maxZoomLevelForIdiom(), 2.0f);
    platform::DeviceProfile::pin(platform::DeviceProfile::tablet());
    EXPECT_FLOAT_EQ(tuning->minZoomLevelForIdiom(), 0.75f);
    EXPECT_FLOAT_EQ(tuning->maxZoomLevelForIdiom(), 3.0f);
    // The pinned profile is shared by the whole process; left in place, later tests would run as a
    // tablet.
    platform::DeviceProfile::reset();
}

TEST_F(Definitions_Tuning, MissingSingletonsRaiseOnFirstFieldAccess)
{
    // The lookup and the field access both run inside the lambda, and the message must name the
    // type and identifier that were not found.
    EXPECT_EQ(notFoundReason([] { QVGameplayDefaultDef::getDefault()->maxActivePets(); }),
        "Failed to load definition GameplayDefaultDef.default");
    EXPECT_EQ(notFoundReason([] { QVPlayerDefaultDef::getDefault()->initialSoftCash(); }),
        "Failed to load definition PlayerDefaultDef.default");
    load(R"([{"def_type": "PlayerDefaultDef", "def_identifier": "default",
              "initial_xp": 1, "initial_soft_currency": 500, "initial_hard_currency": 10}])");
    // The failed lookup above must not stick: once the record is loaded, the same call resolves.
    LDefinitionProxy<QVPlayerDefaultDef> player = QVPlayerDefaultDef::getDefault();
    EXPECT_EQ(player->initialXP(), 1);
    EXPECT_EQ(player->initialSoftCash(), 500);
    EXPECT_EQ(player->initialHardCash(), 10);
}

TEST_F(Definitions_Tuning, LanguageFontFriendlinessIsReadFromTheRecord)
{
    load(R"([{"def_type": "LanguageDef", "def_identifier": "EN", "is_font_friendly": true},
             {"def_type": "LanguageDef", "def_identifier": "ZH-HANS"}])");
    EXPECT_TRUE(QVLanguageDef::definition("EN")->isFontFriendly());
    // A record without the key counts as not font friendly.
    EXPECT_FALSE(QVLanguageDef::definition("ZH-HANS")->isFontFriendly());
}

namespace {

// Overrides just the server question and inherits the remaining answers from the definitions' own
// provider.
class QAServerProvider final : public QVDefinitionsGameUtilitiesProvider {
public:
    bool isRunningQAServer() const override { return true; }
};

class DebugSettings final : public QVDebugSettingsServices {
public:
    // The test edits this set after registering the object, and each call to test() sees the
    // current contents.
    std::set<unsigned> on;
    bool test(unsigned setting) const override { return on.count(setting) > 0; }
};

} // namespace

// The interval is decided at each read, so one proxy gives 5, 1, 5 and 5 as the server, the
// setting and the service change around it.
TEST_F(Definitions_Tuning, ServerSynchIntervalDropsToOneMinuteOnlyOnTheQAServerWithSetting7)
{
    load(R"([{"def_type": "GameplayDefaultDef", "def_identifier": "default", "minutes_to_server_data_synch": 5}])");
    LDefinitionProxy<QVGameplayDefaultDef> tuning = QVGameplayDefaultDef::getDefault();
    // Held by its concrete type, since the registered interface gives no access to the set.
    auto settings = makeRef<DebugSettings>();
    settings->on = { 7 };
    platform::Services::set<QVDebugSettingsServices>(settings);
    EXPECT_EQ(tuning->minutesToServerDataSynch(), 5); // production server
    platform::Services::set<QVGameUtilitiesProvider>(makeRef<QAServerProvider>());
    QVDefinitions::definitionSetup(); // keeps the application's provider
    EXPECT_EQ(tuning->minutesToServerDataSynch(), 1);
    // The neighbouring numbers are on and 7 is off, still on the QA server, so the stored 5
    // minutes must come back.
    settings->on = { 6, 8 };
    EXPECT_EQ(tuning->minutesToServerDataSynch(), 5);
    // With no settings service registered, the setting counts as off and the read does not fail.
    // Removing it also keeps it away from later tests.
    platform::Services::remove<QVDebugSettingsServices>();
    EXPECT_EQ(tuning->minutesToServerDataSynch(), 5);
}
