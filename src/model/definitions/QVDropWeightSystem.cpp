#include "model/definitions/QVDropWeightSystem.h"

#include "core/LLogMacro.h"

#include <map>

namespace {

constexpr const char* kDropWeightLogGroup = "Definitions";

std::map<std::string, std::vector<QVDropWeightSystem::Entry>, std::less<>>& dropWeightTables()
{
    static std::map<std::string, std::vector<QVDropWeightSystem::Entry>, std::less<>> shared;
    return shared;
}

} // namespace

void QVDropWeightSystem::recordDropWeight_def(const platform::Value& weights, const LGameDefinition& definition)
{
    for (const platform::Value::Entry& entry : weights.dictionaryEntries()) {
        int32_t weight = entry.value.intValue();
        if (!entry.value.isNumber() || weight <= 0) {
            LLOG_ERROR(kDropWeightLogGroup, "Drop weight %@ of %@ is not a positive integer; left out", entry.key,
                definition.description());
            continue;
        }
        std::vector<Entry>& table = dropWeightTables()[entry.key];
        Entry made { definition.definitionType(), definition.definitionIdentifier(), weight };
        bool replaced = false;
        for (Entry& existing : table)
            if (existing.type == made.type && existing.identifier == made.identifier) {
                existing.weight = weight;
                replaced = true;
            }
        if (!replaced)
            table.push_back(std::move(made));
    }
}

std::vector<QVDropWeightSystem::Entry> QVDropWeightSystem::entriesForWeightType(std::string_view weightType)
{
    auto found = dropWeightTables().find(weightType);
    return found == dropWeightTables().end() ? std::vector<Entry>() : found->second;
}

void QVDropWeightSystem::reset()
{
    dropWeightTables().clear();
}
