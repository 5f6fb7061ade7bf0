// The definitions load step's check of what the game needs to play, over the sample
// content's records with one thing damaged: a reference made null, empty, swapped for a
// record of another kind or left dangling, a pet's dreams of the wrong kind, a town that
// starts with more objects than its world holds, a product of no time, an intro the
// first starting pet cannot lead. Each is refused naming the file and the record; each
// of these once loaded and aborted or hung the game later.

#include "support/BuildTree.h"

#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/store/definitions/QVStoreDefinitions.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Handed to the check as the name of the file the records came from, and expected back in every
// problem. The name is never opened here, since the records are read from plain .json files.
constexpr const char* kFile = "GameplayResources.json.gz";

// Joins the records of all the .json files into one array, as one load takes them. A file that
// cannot be read or parsed fails the test but does not stop the gathering.
platform::Value sampleRecords()
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(testsupport::sourceTreePath("content/definitions")))
        if (entry.path().extension() == ".json")
            files.push_back(entry.path());
    // A directory iterator gives entries in no set order, so the sort makes the records come in
    // the same order on each machine.
    std::sort(files.begin(), files.end());
    platform::Value records = platform::Value::array();
    for (const fs::path& file : files) {
        platform::Expected<std::string> text = platform::readTextFile(file);
        EXPECT_TRUE(text.hasValue()) << file;
        // A failed read is handed on as a failed parse with the same error, so the text is only
        // dereferenced when there is one.
        platform::Expected<platform::Value> parsed
            = text ? platform::parseJSON(*text) : platform::Expected<platform::Value>(text.error());
        EXPECT_TRUE(parsed.hasValue()) << file;
        if (parsed)
            for (const platform::Value& record : parsed->arrayItems())
                records.append(record);
    }
    return records;
}

// The records loaded into a fresh registry, and what the check finds in them.
std::vector<platform::Error> problemsOf(const platform::Value& records)
{
    // The game's classes and the store's (rewards are the store's), as the game registers them.
    QVDefinitions::definitionSetup();
    QVStoreDefinitions::definitionSetup();
    // Definitions and loaded lists are shared by the whole process. Without this clearing, a
    // record loaded for an earlier case could stand in for one that the present case drops.
    LGameDefinition::clearDefinitions();
    QVDefinitions::resetLoadedLists();
    // The summary must come from loading these same records, because the check below is given
    // both.
    LGameDefinition::LoadSummary summary = LGameDefinition::loadDefinitions(records);
    std::vector<platform::Error> problems = QVDefinitions::problemsForPlay(records, summary, kFile);
    // Cleared again so that damaged definitions do not stay behind for the next test. The problems
    // are already held in their own vector.
    LGameDefinition::clearDefinitions();
    QVDefinitions::resetLoadedLists();
    return problems;
}

// The record of that type and identifier changed (a change answering false drops it).
using Change = std::function<bool(platform::Value& record)>;

// Gives a new array in which only the record matching both type and identifier is changed. When
// none matches, the result equals the input, and the case then fails because nothing names its
// record.
platform::Value damaged(const platform::Value& records, const char* type, const char* identifier, const Change& change)
{
    platform::Value out = platform::Value::array();
    // Each record is taken by value, since the same undamaged records serve the next case too.
    for (platform::Value record : records.arrayItems()) {
        // The change stands last in the condition, so it runs on the matching record alone.
        // Answering false skips the append, which is how a record is dropped.
        if (record["def_type"].stringValue() == type && record["def_identifier"].stringValue() == identifier
            && !change(record))
            continue;
        out.append(std::move(record));
    }
    return out;
}

// The lambda keeps the field's pointer, not its text, so the name must outlive the Change. The
// string literals used below do.
Change setting(const char* field, platform::Value value)
{
    return [field, value](platform::Value& record) {
        record.set(field, value);
        return true;
    };
}

// Changes only the type named in each dream entry. The entries keep their number, their order and
// their other keys, so a refusal can come only from the kind.
Change dreamsOfType(const char* type)
{
    return [type](platform::Value& record) {
        platform::Value dreams = platform::Value::array();
        for (platform::Value dream : record["pet_dream_defs"].arrayItems()) {
            dream.set("dream_def_type", type);
            dreams.append(std::move(dream));
        }
        record.set("pet_dream_defs", std::move(dreams));
        return true;
    };
}

} // namespace

// The baseline for the damage cases: if the untouched content had a problem of its own, a refusal
// there would prove nothing. Each problem becomes a failure with its own text.
TEST(Definitions_PlayCheck, TheSampleContentPasses)
{
    std::vector<platform::Error> problems = problemsOf(sampleRecords());
    for (const platform::Error& problem : problems)
        ADD_FAILURE() << problem.localizedDescription();
}

TEST(Definitions_PlayCheck, AReferenceOrABoundTheGameNeedsIsRefusedNamingFileAndRecord)
{
    const platform::Value records = sampleRecords();
    const Change drop = [](platform::Value&) { return false; };
    // The type and identifier pick the record to damage, which need not be the record refused.
    // Dropping SkinDef skin_bakery is charged to BusinessDef:biz_bakery, whose reference is then
    // left dangling.
    struct Case {
        const char* name;
        const char* type;
        const char* identifier;
        Change change;
        const char* record; // the record the refusal names
    };
    const Case cases[] = {
        { "a business's skin null", "BusinessDef", "biz_bakery", setting("building_skin", platform::Value()),
            "BusinessDef:biz_bakery" },
        { "a house's skin empty", "HousingDef", "house_cottage", setting("building_skin", ""),
            "HousingDef:house_cottage" },
        { "a skin swapped for a house", "BusinessDef", "biz_bakery", setting("building_skin", "house_cottage"),
            "BusinessDef:biz_bakery" },
        { "a skin dropped", "SkinDef", "skin_bakery", drop, "BusinessDef:biz_bakery" },
        { "a dream's business null", "DreamBusinessDef", "dream_pip_bakery",
            setting("business_def_id", platform::Value()), "DreamBusinessDef:dream_pip_bakery" },
        { "a dream's business empty", "DreamBusinessDef", "dream_pip_bakery", setting("business_def_id", ""),
            "DreamBusinessDef:dream_pip_bakery" },
        { "a dream's business swapped for a house", "DreamBusinessDef", "dream_pip_bakery",
            setting("business_def_id", "house_cottage"), "DreamBusinessDef:dream_pip_bakery" },
        { "a dream's business dropped", "BusinessDef", "biz_bakery", drop, "DreamBusinessDef:dream_pip_bakery" },
        { "a collect dream's business empty", "DreamCollectDef", "dream_mo_carrots", setting("business_def_id", ""),
            "DreamCollectDef:dream_mo_carrots" },
        { "a pet's dreams of a building's kind", "PetDef", "pet_pip", dreamsOfType("HousingDef"), "PetDef:pet_pip" },
        { "a pet's dreams of a kind that is no type", "PetDef", "pet_mo", dreamsOfType("DreamDecorationDefx"),
            "PetDef:pet_mo" },
        { "the first pet's dreams all vacations", "PetDef", "pet_pip", dreamsOfType("DreamVacationDef"),
            "PetDef:pet_pip" },
        { "the intro's pet without its business dream", "PetDef", "pet_pip",
            [](platform::Value& record) {
                // Entry 0 stays, so the list is not empty and the refusal has to come from the
                // dream that is missing.
                record.set("pet_dream_defs", platform::Value::array({ record["pet_dream_defs"][0] }));
                return true;
            },
            "PetDef:pet_pip" },
        { "the town without a starting pet", "TownDefaultDef", "default",
            setting("initial_pets", platform::Value::array()), "TownDefaultDef:default" },
        { "20,000 starting buildings", "TownDefaultDef", "default",
            [](platform::Value& record) {
                platform::Value buildings = platform::Value::array();
                // Repeats the town's own buildings in turn: with three of them, n = 4 takes entry
                // 1 again. Each entry is as good as before, so only their number is at fault. The
                // town must have at least one building, as the index is taken modulo the list's
                // size.
                for (size_t n = 0; n < 20000; ++n)
                    buildings.append(record["initial_buildings"][n % record["initial_buildings"].size()]);
                record.set("initial_buildings", std::move(buildings));
                return true;
            },
            "TownDefaultDef:default" },
        { "a product of no time", "BuildingProductDef", "product_bakery", setting("build_time_seconds", 0),
            "BuildingProductDef:product_bakery" },
        { "a product's time null", "BuildingProductDef", "product_bakery",
            setting("build_time_seconds", platform::Value()), "BuildingProductDef:product_bakery" },
        { "a construction of negative time", "BuildingUpgradeDef", "build_cottage", setting("build_time_seconds", -5),
            "BuildingUpgradeDef:build_cottage" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<platform::Error> problems = problemsOf(damaged(records, c.type, c.identifier, c.change));
        // One damaged record may upset several others, so further problems are allowed as long as
        // one names the expected record. Every problem must still carry the file.
        bool named = false;
        for (const platform::Error& problem : problems) {
            EXPECT_EQ(problem.userInfo["file"].stringValue(), kFile);
            // The file has to lead the readable text as well as stand in the user info, so that a
            // printed message is enough to find it.
            EXPECT_TRUE(problem.localizedDescription().starts_with(std::string(kFile) + ": "))
                << problem.localizedDescription();
            named |= problem.userInfo["record"].stringValue() == c.record;
        }
        EXPECT_TRUE(named) << "no refusal names " << c.record;
    }
}
