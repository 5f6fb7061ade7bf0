/*
 * Holds the process-wide drop tables, keyed first by definition type and then by weight type.
 * Recording checks the weights of one definition and passes the accepted ones to the matching
 * table, which it makes on demand; a random draw finds the table, lets it choose an identifier and
 * wraps that in a proxy. Lookups do not create tables, so a pair of types that was never recorded
 * reads as none.
 */
#include "game/model/definitions/QVDropWeightSystem.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/SharedSlot.h"

#include <algorithm>
#include <limits>
#include <map>

namespace {

using DropWeightTablesByWeightType = std::map<std::string, Ref<QVDropWeightEntry>, std::less<>>;

std::map<std::string, DropWeightTablesByWeightType, std::less<>>& dropWeightTables()
{
    static platform::SharedSlot<std::map<std::string, DropWeightTablesByWeightType, std::less<>>> shared;
    return shared.value();
}

} // namespace

void QVDropWeightSystem::recordDropWeight_def(const platform::Value& weights, const LGameDefinitionProtocol& definition)
{
    for (const platform::Value::Entry& entry : weights.dictionaryEntries()) {
        const int64_t read = entry.value.longLongValue();
        // Clamping first keeps the narrowing cast in range, and the comparison below then shows
        // whether it changed the value: 3000000000 clamps to 2147483647, differs from what was
        // read and is left out.
        const int32_t weight = int32_t(std::clamp<int64_t>(read, 0, std::numeric_limits<int32_t>::max()));
        // A weight of 0 is recorded (the definition is listed but never drawn). A negative
        // weight would make the running sum of a draw fall back and pick the wrong
        // definition, and one past 32 bits would wrap: those are left out.
        if (!entry.value.isNumber() || read < 0 || read != weight) {
            LLOG_ERROR(LogGroup::Definitions, "Drop weight %@ of %@ is not a 32-bit integer of 0 or more; left out",
                entry.key, definition.description());
            continue;
        }
        // Binds to the map's slot, creating it when new, so the assignment below stores the table.
        // It comes after the weight check, so a weight refused there leaves no empty slot.
        Ref<QVDropWeightEntry>& table = dropWeightTables()[definition.definitionType()][std::string(entry.key)];
        if (!table)
            table = QVDropWeightEntry::initForGameDefType(definition.definitionType());
        if (table->recordDropWeight_def(weight, definition) == QVDropWeightEntry::Recorded::PastTotal)
            LLOG_ERROR(LogGroup::Definitions,
                "Drop weight %@ of %@ (%d) carries the table's total past 2147483647; left out", entry.key,
                definition.description(), weight);
    }
}

Ref<QVDropWeightEntry> QVDropWeightSystem::entryForType_weightType(
    std::string_view gameDefType, std::string_view weightType)
{
    auto byType = dropWeightTables().find(gameDefType);
    if (byType == dropWeightTables().end())
        return {};
    auto table = byType->second.find(weightType);
    return table == byType->second.end() ? Ref<QVDropWeightEntry>() : table->second;
}

Ref<LGameDefinitionProxy> QVDropWeightSystem::randomProxy_type(
    std::string_view gameDefType, std::string_view weightType)
{
    Ref<QVDropWeightEntry> table = entryForType_weightType(gameDefType, weightType);
    std::optional<std::string> drawn = table ? table->randomWeightedChoice() : std::nullopt;
    if (!drawn || drawn->empty())
        return {};
    return LGameDefinitionProxy::proxyForType_andIdentifier(std::string(gameDefType), *drawn);
}

std::vector<QVDropWeightSystem::Entry> QVDropWeightSystem::entriesForWeightType(std::string_view weightType)
{
    // Reports recorded weights, so a unique definition the player owns still shows its full
    // weight. Types come in the map's name order, and within a type the entries keep the order of
    // recording.
    std::vector<Entry> entries;
    for (const auto& [type, tables] : dropWeightTables()) {
        auto table = tables.find(weightType);
        if (table == tables.end())
            continue;
        const QVDropWeightEntry& entry = *table->second;
        for (size_t index = 0; index < entry.identifiers().size(); ++index)
            entries.push_back({ type, entry.identifiers()[index], entry.recordedWeights()[index] });
    }
    return entries;
}

void QVDropWeightSystem::reset()
{
    // A table still held through a Ref elsewhere lives on, but new lookups no longer find it.
    dropWeightTables().clear();
}
