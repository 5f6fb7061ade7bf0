/*
 * Holds two registries, definition classes by type name and loaded definitions by type and then
 * identifier, and uses the first to fill the second. A load finds the class for each record, makes
 * an empty object, lets it read the record and enters it in its type's table. Classes must
 * therefore be registered before a load, or their records are skipped. Validation waits until all
 * records are entered, so a reference may point to a record further down the file. Lookups go
 * through the type's table and match the type exactly.
 */
#include "game/model/definitions/LGameDefinition.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVContentFile.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/SharedSlot.h"

#include <algorithm>
#include <map>
#include <utility>

QV_DEFINE_CLASS(LGameDefinition, LGameDefinitionProtocol, builder)
{
}

namespace {

using ClassRegistry = std::map<std::string, LGameDefinition::ClassEntry, std::less<>>;
using DefinitionRegistry
    = std::unordered_map<std::string, LGameDefinition::Table, LGameDefinition::IdentifierHash, std::equal_to<>>;

// The classes are the code's and live for the process; the loaded definitions are the
// game's, and the data reset drops them.
struct Registries {
    ClassRegistry& classes;
    DefinitionRegistry& definitions;
};

// Both slots are function-local statics, built on first use, so callers do not depend on the order
// in which source files initialise their globals.
Registries registries()
{
    static platform::SharedSlot<ClassRegistry> classes(platform::SharedSlotScope::Process);
    static platform::SharedSlot<DefinitionRegistry> definitions;
    return Registries { classes.value(), definitions.value() };
}

// Enters the definition; true when it replaced one of the same type and identifier.
bool enter(Ref<LGameDefinition> definition)
{
    auto& byType = registries().definitions;
    auto typeTable = byType.find(definition->definitionType());
    if (typeTable == byType.end())
        typeTable = byType.emplace(definition->definitionType(), LGameDefinition::Table()).first;
    // try_emplace either finds the earlier entry or adds an empty one, and the assignment below
    // fills both. The move comes last because the lines before it still read the definition.
    auto [slot, inserted] = typeTable->second.try_emplace(definition->definitionIdentifier());
    slot->second = std::move(definition);
    return !inserted;
}

// Sizes each type's table for the records about to arrive, so that a big file does
// not rehash its tables over and over.
void reserveTables(const std::vector<platform::Value>& records)
{
    // The keys are views into the records' own strings, so the records must stay unchanged while
    // this map is in use.
    std::map<std::string_view, size_t, std::less<>> counts;
    for (const platform::Value& record : records)
        if (const platform::Value* type = record.find("def_type"); type && type->isString())
            ++counts[type->stringValue()];
    auto& byType = registries().definitions;
    for (const auto& [type, count] : counts) {
        // Types with 63 records or fewer grow their tables as usual. Types without a class are
        // left out because the loader will skip all their records.
        if (count < 64 || !LGameDefinition::hasClassForType(type))
            continue;
        auto table = byType.find(type);
        if (table == byType.end())
            table = byType.emplace(std::string(type), LGameDefinition::Table()).first;
        // reserve takes the total, not the increase: with 100 definitions held and 80 arriving it
        // asks for 180. Records that replace earlier ones make this an overestimate, which costs
        // only memory.
        table->second.reserve(table->second.size() + count);
    }
}

// A type whose records were all refused has no table, as if it never came.
void dropEmptyTables()
{
    // Such tables come from reserveTables, which creates them before any record is accepted. Left
    // in place, they would make registeredDefinitionTypes list types that have no definitions.
    std::erase_if(registries().definitions, [](const auto& entry) { return entry.second.empty(); });
}

} // namespace

// ---- creation ---------------------------------------------------------------------------------

void LGameDefinition::initWithIdentifier(std::string identifier)
{
    m_identifier = std::move(identifier);
    m_properties = {};
}

// The base accepts every record of its own type, so a refusal comes from a subclass override. The
// loader compares the types before calling this, which leaves the assertion to guard direct
// callers.
bool LGameDefinition::initWithDictionary(const platform::Value& record)
{
    const std::string& recordType = record["def_type"].stringValue();
    QV_ASSERT(recordType == definitionType(), "Definition type mismatch: %@ != %@", recordType, definitionType());
    m_identifier = record["def_identifier"].stringValue();
    m_properties = record;
    return true;
}

// The fixed false lets an override of initWithDictionary log and refuse in one return statement.
bool LGameDefinition::refuseRecord(const platform::Value& record, std::string_view reason)
{
    LLOG_ERROR(LogGroup::Definitions, "LGameDefinition Warning: Refused %@:%@: %@", record["def_type"].stringValue(),
        record["def_identifier"].stringValue(), reason);
    return false;
}

void LGameDefinition::validateReference(
    std::vector<platform::Error>& errors, const LGameDefinitionProxy& proxy, std::string_view field) const
{
    if (!proxy.hasValidGameDefinition())
        proxy.validate_context(errors, platform::stringWithFormat("%@ %@", description(), field));
}

platform::Error LGameDefinition::danglingLookupError(
    std::string_view context, std::string_view type, std::string_view identifier)
{
    return platform::Error(
        platform::stringWithFormat("%@: %@:%@ does not point to a valid LGameDefinition", context, type, identifier),
        0);
}

// ---- the protocol -----------------------------------------------------------------------------

void LGameDefinition::validate(std::vector<platform::Error>&) const
{
}

void LGameDefinition::validate_context(std::vector<platform::Error>&, std::string_view) const
{
}

std::string LGameDefinition::description() const
{
    return platform::stringWithFormat("%@:%@", definitionType(), m_identifier);
}

// ---- localized texts --------------------------------------------------------------------------

std::string LGameDefinition::fullStringKey(std::string_view field) const
{
    // For example, a direct message "spring" and the field "title" give
    // "LDirectMessageDef.spring.title". The type is the object's actual class, since
    // definitionType is virtual.
    return platform::stringWithFormat("%@.%@.%@", definitionType(), m_identifier, field);
}

std::string LGameDefinition::localizedStringWithKey(std::string_view field) const
{
    return LStringTable::sharedStrings()->stringForKey(fullStringKey(field));
}

std::string LGameDefinition::localizedStringWithKey_replacementDict(
    std::string_view field, const platform::Value& dataSource) const
{
    return LStringTable::sharedStrings()->stringForKey_dataSource(fullStringKey(field), dataSource);
}

bool LGameDefinition::hasLocalizedStringForKey(std::string_view field) const
{
    return LStringTable::sharedStrings()->hasKey(fullStringKey(field));
}

// ---- class registry ---------------------------------------------------------------------------

void LGameDefinition::registerClasses(const std::vector<ClassEntry>& classes)
{
    // Registering a type again changes how later records are made; definitions already loaded keep
    // their old class.
    auto& registry = registries().classes;
    for (const ClassEntry& entry : classes)
        registry.insert_or_assign(entry.type, entry);
}

void LGameDefinition::removeClassForType(std::string_view type)
{
    // Looks up by view and erases by iterator, which avoids building a string for the key. Loaded
    // definitions of the type stay registered.
    auto& registry = registries().classes;
    if (auto found = registry.find(type); found != registry.end())
        registry.erase(found);
}

bool LGameDefinition::hasClassForType(std::string_view type)
{
    return registries().classes.find(type) != registries().classes.end();
}

std::vector<std::string> LGameDefinition::registeredClassTypes()
{
    std::vector<std::string> types;
    for (const auto& [type, entry] : registries().classes)
        types.push_back(type);
    return types;
}

// ---- definition registry ----------------------------------------------------------------------

void LGameDefinition::registerDefinition(Ref<LGameDefinition> definition)
{
    // Unlike the loader, this neither logs a replacement nor runs validation, and a null argument
    // is a programming error.
    QV_ASSERT(definition, "Argument must be non-nil");
    enter(std::move(definition));
}

// Adds to what is already registered. For an array, each record ends up either loaded or skipped,
// and a replacement also counts as loaded: five records with one unknown type and one duplicate
// give 4 loaded, 1 skipped and 1 replaced.
LGameDefinition::LoadSummary LGameDefinition::loadDefinitions(const platform::Value& records)
{
    LoadSummary summary;
    if (!records.isArray()) {
        LLOG_ERROR(LogGroup::Definitions, "LGameDefinition Warning: definitions are a %s, not an array; nothing loaded",
            platform::Value::typeName(records.type()));
        return summary;
    }
    const auto& classes = registries().classes;
    const std::vector<platform::Value>& items = records.arrayItems();
    summary.records = items.size();
    reserveTables(items);
    for (size_t index = 0; index < items.size(); ++index) {
        const platform::Value& record = items[index];
        if (!record.isDictionary()) {
            LLOG_ERROR(LogGroup::Definitions, "LGameDefinition Warning: Record %zu is a %s, not an object", index,
                platform::Value::typeName(record.type()));
            ++summary.skipped;
            continue;
        }
        const platform::Value& type = record["def_type"];
        // A type that is missing or not a string takes the same way out as an unknown one.
        auto entry = type.isString() ? classes.find(type.stringValue()) : classes.end();
        if (entry == classes.end()) {
            LLOG_INFO(LogGroup::Definitions, "LGameDefinition Warning: Class not found: '%@'", type);
            ++summary.skipped;
            continue;
        }
        const platform::Value& identifier = record["def_identifier"];
        // Without this check, all unnamed records of a type would share the empty key and replace
        // one another.
        if (!identifier.isString() || identifier.stringValue().empty()) {
            LLOG_ERROR(LogGroup::Definitions,
                "LGameDefinition Warning: Record %zu of type '%@' has no \"def_identifier\"", index, type);
            ++summary.skipped;
            continue;
        }
        Ref<LGameDefinition> definition = entry->second.make();
        // The order matters: the type comparison must come before initWithDictionary, which
        // asserts on a mismatch. A class entry registered under the wrong name thus costs its
        // records, not the run.
        if (!definition || definition->definitionType() != type.stringValue()
            || !definition->initWithDictionary(record)) {
            ++summary.skipped;
            continue;
        }
        // The definition is copied in rather than moved, because the log line below still prints
        // it.
        if (enter(definition)) {
            LLOG_INFO(LogGroup::Definitions,
                "LGameDefinition Warning: Duplicate definition %@; the later record replaces the earlier", definition);
            ++summary.replaced;
        }
        ++summary.loaded;
    }
    dropEmptyTables();
    // Covers the whole registry, not just this call's records, so an unresolved reference from an
    // earlier load is reported again.
    validateAllDefinitions(summary.findings);
    for (const platform::Error& finding : summary.findings)
        LLOG_ERROR(LogGroup::Definitions, "LGameDefinition Validation: %@", finding.domain);
    return summary;
}

platform::Expected<LGameDefinition::LoadSummary> LGameDefinition::loadDefinitionsFromFile(const std::string& path)
{
    // Asking for an array root means the array check in loadDefinitions cannot fail on this path.
    platform::Expected<platform::Value> records = QVContentFile::readJSON(path, platform::Value::Type::Array);
    if (!records) {
        LLOG_ERROR(LogGroup::Definitions, "LGameDefinition: definitions file refused: %@",
            records.error().localizedDescription());
        return records.error();
    }
    // Nothing is cleared first; a caller that wants only this file's definitions must call
    // clearDefinitions before it.
    return loadDefinitions(*records);
}

// The classes stay, so a new load can follow directly. Table and definition pointers from the
// lookups must not be used after this, while a Ref held elsewhere keeps its definition alive.
void LGameDefinition::clearDefinitions()
{
    // Swap out first: a definition's destructor must not see a half-cleared registry.
    auto dropped = std::exchange(registries().definitions, {});
}

// Dereferencing the table is sound because the type names come from the same registry. A validate
// override must not add or remove definitions, as that would disturb the tables being walked.
void LGameDefinition::validateAllDefinitions(std::vector<platform::Error>& errors)
{
    // Type by type in name order, so that findings read the same on every run.
    for (const std::string& type : registeredDefinitionTypes())
        for (const auto& [identifier, definition] : *allDefinitionsOfType(type))
            definition->validate(errors);
}

Ref<LGameDefinition> LGameDefinition::definition_withType(std::string_view identifier, std::string_view type)
{
    // The const_cast lets both lookups share one search; the Ref made here keeps the definition
    // alive even if the registry later replaces it.
    return Ref<LGameDefinition>(const_cast<LGameDefinition*>(findDefinition(identifier, type)));
}

// The pointer owns nothing: replacing the definition or clearing the registry may destroy its
// target.
const LGameDefinition* LGameDefinition::findDefinition(std::string_view identifier, std::string_view type)
{
    const Table* table = allDefinitionsOfType(type);
    if (!table)
        return nullptr;
    auto found = table->find(identifier);
    return found == table->end() ? nullptr : found->second.get();
}

// Gives null, not an empty table, for a type without definitions. The pointer survives the arrival
// of other types, because an unordered_map does not move its elements when it rehashes.
const LGameDefinition::Table* LGameDefinition::allDefinitionsOfType(std::string_view type)
{
    const auto& byType = registries().definitions;
    auto found = byType.find(type);
    return found == byType.end() ? nullptr : &found->second;
}

std::vector<std::string> LGameDefinition::registeredDefinitionTypes()
{
    std::vector<std::string> types;
    for (const auto& [type, table] : registries().definitions)
        types.push_back(type);
    // The registry is a hash map without a useful order, so the names have to be sorted here.
    std::sort(types.begin(), types.end());
    return types;
}
