/*
 * Checks game content and returns its problems as readable lines; an empty list means that nothing
 * was found. `findings` loads the definitions through the game's own classes, gathers the problems
 * they report and adds the drop weight checks. It clears the loaded definitions at both ends, so a
 * caller must not rely on any it had loaded before. `missingPetSounds` reads the raw records and
 * needs no loading.
 */
#include "ContentValidation.h"

#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/social/notifications/QVNotificationDefinitions.h"
#include "game/store/definitions/QVStoreDefinitions.h"

#include <cstdint>
#include <limits>
#include <map>
#include <utility>

namespace {

constexpr const char* kDefinitionsFile = "GameplayResources.json.gz";
constexpr const char* kStoreFile = "StoreResources.json.gz";

// The game keeps each drop table's total in 32 bits: every weight must be an integer of
// 0 or more (0: listed, never drawn) and the weights of one table (a definition type and a weight type) must sum
// within that range.
void collectDropWeightFindings(const platform::Value& definitions, std::vector<std::string>& found)
{
    constexpr int64_t kMaxTotal = std::numeric_limits<int32_t>::max();
    std::map<std::pair<std::string, std::string>, int64_t> totals;
    for (const platform::Value& record : definitions.arrayItems()) {
        const std::string name = record["def_type"].stringValue() + ":" + record["def_identifier"].stringValue();
        for (const platform::Value::Entry& entry : record["drop_weight"].dictionaryEntries()) {
            const platform::Value& weight = entry.value;
            // A refused weight is left out of the total. Each accepted one is at most 2147483647,
            // so the 64-bit sum would take about four billion weights to overflow.
            if (!weight.isInteger() || weight.longLongValue() < 0
                || weight.unsignedLongLongValue() > uint64_t(kMaxTotal)) {
                found.push_back(name + ": drop weight \"" + entry.key + "\" is not an integer from 0 to 2147483647");
                continue;
            }
            int64_t& total = totals[{ record["def_type"].stringValue(), std::string(entry.key) }];
            total += weight.longLongValue();
            // True just for the record that carries the total over the limit, so a table is
            // reported once. From 2147483647 a weight of 1 is reported; a following 5 is not,
            // because the total before it was already too high.
            if (total > kMaxTotal && total - weight.longLongValue() <= kMaxTotal)
                found.push_back(name + ": the \"" + entry.key + "\" drop weights of " + record["def_type"].stringValue()
                    + " records sum past 2147483647");
        }
    }
}

} // namespace

std::vector<std::string> ContentValidation::findings(const platform::Value& definitions, const platform::Value& store)
{
    QVDefinitions::definitionSetup();
    QVStoreDefinitions::definitionSetup();
    QVNotificationDefinitions::definitionSetup();
    LGameDefinition::clearDefinitions();
    // Loading comes before the checks because its summary is passed to `problemsForPlay` and also
    // supplies the skipped count.
    LGameDefinition::LoadSummary summary = LGameDefinition::loadDefinitions(definitions);
    std::vector<std::string> found;
    // The files as the game downloads them, refused as its load steps refuse them (every
    // finding of the validation pass among them).
    for (const platform::Error& problem : QVDefinitions::problemsForPlay(definitions, summary, kDefinitionsFile))
        found.push_back(problem.localizedDescription());
    // A null store skips the store checks, so definitions can be checked alone.
    if (!store.isNull())
        for (const platform::Error& problem : QVStoreDefinitions::problemsForPlay(store, kStoreFile))
            found.push_back(problem.localizedDescription());
    collectDropWeightFindings(definitions, found);
    if (summary.skipped > 0)
        found.push_back(std::to_string(summary.skipped) + " record(s) refused while loading (see the log above)");
    LGameDefinition::clearDefinitions();
    return found;
}

std::vector<std::string> ContentValidation::missingPetSounds(
    const platform::Value& definitions, const std::filesystem::path& audioDir)
{
    std::vector<std::string> found;
    for (const platform::Value& record : definitions.arrayItems()) {
        if (record["def_type"].stringValue() != "PetDef")
            continue;
        const std::string sound = record["pet_sfx"].stringValue();
        // Taking an error code keeps a failed lookup from throwing; it then counts as a missing
        // sound, as does a directory of that name. A pet with no sound named is not reported.
        std::error_code ignored;
        if (!sound.empty() && !std::filesystem::is_regular_file(audioDir / sound, ignored))
            found.push_back("PetDef:" + record["def_identifier"].stringValue() + " pet_sfx: the sound \"" + sound
                + "\" is not in audio/");
    }
    return found;
}
