/*
 * Checks the registry that turns JSON records into typed definitions and finds them again by type
 * and identifier. Loading picks a class by def_type, lets the new object read its record, files
 * it, and then validates references across everything loaded. Bad records are counted and logged
 * while the rest goes on. Registered classes and loaded definitions are separate state: clearing
 * the definitions leaves the classes in place. The log is part of what is tested, so a trace
 * capture is opened before the step whose output is examined.
 */
#include "DefinitionsFixture.h"

#include "base/core/KeyValueLoading.h"
#include "game/model/definitions/QVBuildingUpgradeDef.h"
#include "game/model/definitions/QVColorDefaultDef.h"
#include "game/model/definitions/QVLevelCurveDef.h"
#include "game/model/definitions/QVTaskDef.h"
#include "support/TraceCapture.h"

#include <algorithm>

namespace {

// Looks for the text anywhere within a line, so prefixes added by the logger and the position of
// the line do not matter.
bool anyLineContains(const std::vector<std::string>& lines, std::string_view text)
{
    return std::any_of(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

} // namespace

using Definitions_Registry = DefinitionsFixture;

TEST_F(Definitions_Registry, LaterDuplicateReplacesTheEarlierAndIsLogged)
{
    // Captured lines are read at the end of the test, so the capture has to exist before the load
    // that writes them.
    testsupport::TraceCapture trace;
    LGameDefinition::LoadSummary summary = load(R"([
        {"def_type": "TaskDef", "def_identifier": "t", "build_time_seconds": 10},
        {"def_type": "TaskDef", "def_identifier": "t", "build_time_seconds": 20}])");
    // Both records count as loaded, and the second also counts as a replacement, so the registry
    // ends up with 2 - 1 = 1 definition.
    EXPECT_EQ(summary.loaded, 2u);
    EXPECT_EQ(summary.replaced, 1u);
    ASSERT_TRUE(QVTaskDef::definition("t"));
    EXPECT_EQ(QVTaskDef::definition("t")->buildTime(), 20);
    EXPECT_EQ(QVTaskDef::allDefinitions()->size(), 1u);
    EXPECT_TRUE(anyLineContains(trace.lines(), "Duplicate definition TaskDef:t"));
}

TEST_F(Definitions_Registry, BadRecordsAreLoggedAndSkippedWhileTheRestLoads)
{
    testsupport::TraceCapture trace;
    // Nine of the ten records are refused: one without a known class, two that are not
    // dictionaries, three with a missing, empty or numeric identifier, one without a type, and two
    // level curves whose entries are empty or not a list. The good record stands last to prove
    // that loading continues after them.
    LGameDefinition::LoadSummary summary = load(R"([
        {"def_type": "PetDefWithoutClass", "def_identifier": "cat"},
        "not a record",
        42,
        {"def_type": "TaskDef"},
        {"def_type": "TaskDef", "def_identifier": ""},
        {"def_type": "TaskDef", "def_identifier": 7},
        {"def_identifier": "no_type"},
        {"def_type": "LevelCurveDef", "def_identifier": "default_level_curve", "level_entries": []},
        {"def_type": "LevelCurveDef", "def_identifier": "odd", "level_entries": "many"},
        {"def_type": "TaskDef", "def_identifier": "good", "build_time_seconds": "12", "auto_complete": [1]}])");
    // Every record ends up in one of two counts here, 1 loaded and 9 skipped.
    EXPECT_EQ(summary.records, 10u);
    EXPECT_EQ(summary.loaded, 1u);
    EXPECT_EQ(summary.skipped, 9u);
    std::vector<std::string> lines = trace.lines();
    EXPECT_TRUE(anyLineContains(lines, "LGameDefinition Warning: Class not found: 'PetDefWithoutClass'"));
    EXPECT_TRUE(anyLineContains(lines, "\"level_entries\" is missing or empty"));
    // Wrong-typed fields read with the platform's conversions: "12" is 12, a list is false.
    Ref<QVTaskDef> good = QVTaskDef::definition("good");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->buildTime(), 12);
    EXPECT_FALSE(good->autoComplete());
    // The refused curve had the default identifier, so this shows that a half-read definition is
    // not left in the registry.
    EXPECT_FALSE(QVLevelCurveDef::defaultLevelCurve());
}

TEST_F(Definitions_Registry, NonArrayFileContentLoadsNothing)
{
    // The file content must be a list. A lone dictionary is not treated as a list of one, even
    // though it looks like a record.
    LGameDefinition::LoadSummary summary = LGameDefinition::loadDefinitions(json(R"({"def_type": "TaskDef"})"));
    EXPECT_EQ(summary.records, 0u);
    EXPECT_TRUE(LGameDefinition::registeredDefinitionTypes().empty());
}

TEST_F(Definitions_Registry, LookupUsesExactlyTheClassOwnType)
{
    load(R"([{"def_type": "BuildingUpgradeDef", "def_identifier": "x"}])");
    // The record is filed under its own def_type alone. Asking through a base class finds nothing,
    // although the object could be used as one.
    EXPECT_FALSE(QVTaskDef::definition("x"));
    EXPECT_FALSE(QVBuildingTaskDef::definition("x"));
    ASSERT_TRUE(QVBuildingUpgradeDef::definition("x"));
    EXPECT_EQ(QVBuildingUpgradeDef::definition("x")->description(), "BuildingUpgradeDef:x");
    EXPECT_TRUE(LGameDefinition::definition_withType("x", "BuildingUpgradeDef"));
    EXPECT_FALSE(LGameDefinition::definition_withType("y", "BuildingUpgradeDef"));
    // An unknown type gives null, not an empty list, so callers have to check before iterating.
    EXPECT_FALSE(LGameDefinition::allDefinitionsOfType("NoSuchType"));
}

TEST_F(Definitions_Registry, ClearThenLoadWorksWithoutRegisteringClassesAgain)
{
    load(R"([{"def_type": "TaskDef", "def_identifier": "a"}])");
    // This removes the loaded definitions but not the link from def_type to class, which is why
    // the next load needs no new setup.
    LGameDefinition::clearDefinitions();
    EXPECT_FALSE(QVTaskDef::definition("a"));
    load(R"([{"def_type": "TaskDef", "def_identifier": "b"}])");
    EXPECT_TRUE(QVTaskDef::definition("b"));
    EXPECT_FALSE(QVTaskDef::definition("a"));
}

TEST_F(Definitions_Registry, RegisterDefinitionReplacesAndRecordsKeepTheirProperties)
{
    // Built by hand, outside a load. Reading the record does not file the object; it can be found
    // after registerDefinition.
    Ref<QVTaskDef> made = makeRef<QVTaskDef>();
    ASSERT_TRUE(made->initWithDictionary(json(R"({"def_type": "TaskDef", "def_identifier": "m", "extra": 3})")));
    LGameDefinition::registerDefinition(made);
    EXPECT_EQ(QVTaskDef::definition("m").get(), made.get());
    // The class does not need to know a field for it to be kept: the whole record stays available.
    EXPECT_EQ(made->definitionProperties()["extra"].intValue(), 3);
    EXPECT_EQ(made->definitionProperties()["def_type"].stringValue(), "TaskDef");

    Ref<QVTaskDef> plain = makeRef<QVTaskDef>();
    // Made from an identifier alone, this one has no record, so its properties are null.
    // Registering it takes the place of the earlier "m", which the local reference keeps alive.
    plain->initWithIdentifier("m");
    LGameDefinition::registerDefinition(plain);
    EXPECT_EQ(QVTaskDef::definition("m").get(), plain.get());
    EXPECT_TRUE(plain->definitionProperties().isNull());
}

TEST_F(Definitions_Registry, RecordOfAnotherTypeIsAProgrammingError)
{
    Ref<QVTaskDef> task = makeRef<QVTaskDef>();
    // Loading chooses the class from def_type, so this mismatch can come only from calling code.
    // That is why it asserts, where bad data would be logged and skipped.
    EXPECT_THROW(task->initWithDictionary(json(R"({"def_type": "SkinDef", "def_identifier": "s"})")),
        platform::AssertionFailedException);
}

TEST_F(Definitions_Registry, ValidationAfterLoadLogsEveryDanglingReference)
{
    testsupport::TraceCapture trace;
    // Five references lead nowhere. The one to attach_ok is good even though its record comes
    // after the one using it, so validation has to wait until all records are in.
    LGameDefinition::LoadSummary summary = load(R"([
        {"def_type": "BuildingUpgradeDef", "def_identifier": "build", "speed_boost": "no_boost",
         "in_progress_attachment": "attach_ok", "completed_attachment": "attach_missing", "completion_reward": "gone"},
        {"def_type": "AttachmentDef", "def_identifier": "attach_ok"},
        {"def_type": "GameplayDefaultDef", "def_identifier": "default", "travel_category_defs": ["nowhere"]},
        {"def_type": "LevelCurveDef", "def_identifier": "default_level_curve",
         "level_entries": [{"xp_required": 0}, {"xp_required": 10, "level_up_reward": "reward_missing"}]}])");
    std::vector<std::string> findings;
    for (const platform::Error& error : summary.findings)
        findings.push_back(error.domain);
    // Sorting removes any dependence on the order of validation. The expected list below must
    // therefore be kept in alphabetical order.
    std::sort(findings.begin(), findings.end());
    // Entries in a list carry their index counted from 0, so level_entries[1] is the second level.
    // The speed boost finding names type and identifier directly, without the proxy wording.
    EXPECT_EQ(findings,
        (std::vector<std::string> {
            "BuildingUpgradeDef:build completed_attachment: <LGameDefinitionProxy (AttachmentDef, attach_missing)> "
            "does not point to a valid LGameDefinition",
            "BuildingUpgradeDef:build completion_reward: <LGameDefinitionProxy (LRewardDef, gone)> does not point to "
            "a valid LGameDefinition",
            "BuildingUpgradeDef:build speed_boost: SpeedBoostDef:no_boost does not point to a valid LGameDefinition",
            "GameplayDefaultDef:default travel_category_defs: <LGameDefinitionProxy (TravelCategoryDef, nowhere)> "
            "does not point to a valid LGameDefinition",
            "LevelCurveDef:default_level_curve level_entries[1] level_up_reward: <LGameDefinitionProxy (LRewardDef, "
            "reward_missing)> does not point to a valid LGameDefinition",
        }));
    for (const platform::Error& error : summary.findings)
        EXPECT_EQ(error.code, 0);
    std::vector<std::string> lines = trace.lines();
    // Each finding must also reach the log once, so this count has to equal the number of findings
    // above.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
            [](const std::string& line) { return line.find("LGameDefinition Validation:") != std::string::npos; }),
        5);
}

TEST_F(Definitions_Registry, SetupRegistersClassesInTheGameOrderIncludingAddedOnes)
{
    const std::vector<std::string>& order = QVDefinitions::definitionTypeOrder();
    // Adding or removing a definition type changes this number, and the checks on the first and
    // last entry guard the ends of the order.
    ASSERT_EQ(order.size(), 59u);
    EXPECT_EQ(order.front(), "LevelCurveDef");
    EXPECT_EQ(order.back(), "DreamDelightPetDef");
    // A sample of types from the setup; streaming the name tells which one is missing when a check
    // fails.
    for (const char* type : { "LevelCurveDef", "PlayerDefaultDef", "GameplayDefaultDef", "BuildingUpgradeDef",
             "BuildingProductDef", "TaskDef", "ColorDefaultDef", "AttachmentDef", "LanguageDef", "SpeedBoostDef" })
        EXPECT_TRUE(LGameDefinition::hasClassForType(type)) << type;
    EXPECT_FALSE(LGameDefinition::hasClassForType("BuildingTaskDef")); // abstract
}

TEST_F(Definitions_Registry, ArchivedReferenceResolvesThroughTheRegistryAndMissingOneIsRefused)
{
    load(R"([{"def_type": "ColorDefaultDef", "def_identifier": "sky", "color": {"blue": 200}}])");
    // The archive holds just the identifier. The colour comes from the registered definition, so
    // the record must be loaded before the archive is read.
    Ref<QVColorDefaultDef> sky = NSObject::objectWithArchiveInfo<QVColorDefaultDef>(json(R"({"identifier": "sky"})"));
    ASSERT_TRUE(sky);
    EXPECT_EQ(sky->color()->blue(), 200);
    // Opened after the successful lookup, so that the captured lines belong to the failing one.
    testsupport::TraceCapture trace;
    EXPECT_FALSE(NSObject::objectWithArchiveInfo<QVColorDefaultDef>(json(R"({"identifier": "sea"})")));
    // The message names the C++ class, QVColorDefaultDef, and not the def_type used in the
    // records.
    EXPECT_TRUE(anyLineContains(trace.lines(), "Error: Game Definition 'QVColorDefaultDef:sea' is nil"));
}
