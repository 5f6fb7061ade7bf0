// What the game needs of the store data file before the store is built from it. The
// file comes from the server with the definitions: a record the catalogue would refuse
// or file twice, a price no player can pay (or one that pays the player), an item
// without the definition that makes it, a store tab or a definition naming what the
// store lacks would otherwise leave a store that sells nothing, or the wrong thing,
// without a word.

#include "game/store/definitions/QVStoreDefinitions.h"

#include "base/core/KeyValueLoading.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/QVDefinitions.h"

#include "platform/foundation/Format.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace {

// Catalogue categories whose items are made from the definition of the same identifier.
const std::map<std::string, std::string, std::less<>> kDefinitionCategories = {
    { "housing", "HousingDef" },
    { "business", "BusinessDef" },
    { "pet", "PetDef" },
    { "town_decoration", "TownDecorationDef" },
    { "road", "RoadDef" },
    { "train", "TrainDef" },
};

const std::set<std::string, std::less<>> kRecordKinds
    = { "currency", "lock", "item", "category", "promotion", "currencyPack", "bundle" };

// The currencies a player holds; a price in any other can never be paid.
const std::set<std::string, std::less<>> kPlayerCurrencies = { "soft_currency", "hard_currency" };

// Every field of the catalogue is 32 bits wide (colours unsigned).
bool holdable(double number)
{
    return std::isfinite(number) && number >= double(INT32_MIN) && number <= double(UINT32_MAX);
}

// The first number in the value no store field can hold; its path is appended to `path`.
bool findUnholdableNumber(const platform::Value& value, std::string& path, double& found)
{
    if (value.isNumber() && !value.isBool()) {
        if (holdable(value.doubleValue()))
            return false;
        found = value.doubleValue();
        return true;
    }
    if (value.isArray()) {
        size_t index = 0;
        for (const platform::Value& item : value.arrayItems()) {
            if (findUnholdableNumber(item, path, found)) {
                path = "[" + std::to_string(index) + "]" + path;
                return true;
            }
            ++index;
        }
    } else if (value.isDictionary()) {
        for (const platform::Value::Entry& entry : value.dictionaryEntries()) {
            if (findUnholdableNumber(entry.value, path, found)) {
                path = "." + std::string(entry.key.view()) + path;
                return true;
            }
        }
    }
    return false;
}

// A whole number from 0 to the largest 32-bit signed number.
bool isCount(const platform::Value& value)
{
    if (!value.isNumber() || value.isBool())
        return false;
    double number = value.doubleValue();
    return number >= 0 && number <= double(INT32_MAX) && std::floor(number) == number;
}

// Every text under the key anywhere inside the value.
void collectTexts(const platform::Value& value, std::string_view key, std::vector<std::string>& found)
{
    if (value.isDictionary()) {
        for (const platform::Value::Entry& entry : value.dictionaryEntries()) {
            if (entry.key.view() == key && entry.value.isString())
                found.push_back(entry.value.stringValue());
            else
                collectTexts(entry.value, key, found);
        }
    } else if (value.isArray()) {
        for (const platform::Value& item : value.arrayItems())
            collectTexts(item, key, found);
    }
}

} // namespace

std::vector<platform::Error> QVStoreDefinitions::problemsForPlay(
    const platform::Value& storeData, std::string_view file)
{
    std::vector<platform::Error> problems;
    auto problem = [&](const std::string& record, const std::string& text) {
        problems.push_back(QVDefinitions::unusableContent(file, record, record + ": " + text));
    };
    // A problem of a definition, named as the definitions check names its records.
    auto definitionProblem = [&](const LGameDefinition& definition, const std::string& text) {
        problems.push_back(
            QVDefinitions::unusableContent(file, definition.description(), definition.description() + " " + text));
    };
    if (!storeData.isArray()) {
        problem("the store data", "it is not a list of store records");
        return problems;
    }

    std::set<std::string, std::less<>> currencies, locks, items, categories;
    std::set<std::pair<std::string, std::string>> seen; // (kind, identifier)
    std::vector<std::pair<std::string, std::string>> lockReferences, memberReferences; // (record, target)
    for (size_t index = 0; index < storeData.size(); ++index) {
        const platform::Value& raw = storeData[index];
        std::string name = platform::stringWithFormat("store record %d", int(index));
        if (!raw.isDictionary()) {
            problem(name, "it is not a record");
            continue;
        }
        // Either spelling of a key ("lock_id" or "lockId") names the same field.
        platform::Value record = platform::Value::dictionary();
        for (const platform::Value::Entry& entry : raw.dictionaryEntries())
            record.set(NSString::standardizedKey(entry.key.view()), entry.value);
        const platform::Value& kindValue = record["class"];
        const std::string kind = kindValue.isString() ? NSString::standardizedKey(kindValue.stringValue()) : "";
        const platform::Value& identifierValue = record["identifier"];
        const std::string identifier = identifierValue.isString() ? identifierValue.stringValue() : "";
        if (!kind.empty() && !identifier.empty())
            name = kindValue.stringValue() + ":" + identifier;
        if (!kRecordKinds.contains(kind)) {
            problem(name, "its \"class\" is not one of the seven store kinds");
            continue;
        }
        if (identifier.empty()) {
            problem(name, "it has no \"identifier\"");
            continue;
        }
        if (!seen.emplace(kind, identifier).second)
            problem(name, "its identifier is given twice; the store keeps only one of them");
        std::string path;
        double number = 0;
        if (findUnholdableNumber(raw, path, number))
            problem(name, platform::stringWithFormat("%@ is %g, beyond any number the store can hold", path, number));

        for (const char* field : { "price", "unlockPrice" }) {
            const platform::Value& amount = record[field];
            if (amount.isNull())
                continue;
            // The currency is named by text, or given whole as a currency record.
            const platform::Value& currencyValue = amount["currency"];
            std::string currency = currencyValue.isString() ? currencyValue.stringValue()
                : currencyValue["identifier"].isString()    ? currencyValue["identifier"].stringValue()
                                                            : "";
            if (currencyValue.isDictionary() && !currency.empty())
                currencies.insert(currency);
            if (!amount.isDictionary() || currency.empty())
                problem(name, platform::stringWithFormat("its \"%@\" is not an amount naming its currency", field));
            else if (!currencies.contains(currency))
                problem(name,
                    platform::stringWithFormat(
                        "its \"%@\" names the currency \"%@\" before it is defined", field, currency));
            else if (!kPlayerCurrencies.contains(currency))
                problem(name,
                    platform::stringWithFormat("its \"%@\" is in \"%@\", which no player can pay", field, currency));
            if (amount.isDictionary() && !isCount(amount["value"]))
                problem(name,
                    platform::stringWithFormat("its \"%@\" is %@; a price is a whole number from 0 to %d", field,
                        platform::toJSON(amount["value"]), int(INT32_MAX)));
        }
        if (kind == "currencyPack" || kind == "bundle") {
            for (const char* field : { "softCurrency", "hardCurrency" }) {
                if (!record[field].isNull() && !isCount(record[field]))
                    problem(name,
                        platform::stringWithFormat("its \"%@\" is %@; an amount is a whole number from 0 to %d", field,
                            platform::toJSON(record[field]), int(INT32_MAX)));
            }
        }

        if (kind == "currency")
            currencies.insert(identifier);
        else if (kind == "lock")
            locks.insert(identifier);
        else if (kind == "item")
            items.insert(identifier);
        else if (kind == "category")
            categories.insert(identifier);
        if (record["lockId"].isString())
            lockReferences.emplace_back(name, record["lockId"].stringValue());
        for (const platform::Value& member : record["itemIds"].arrayItems())
            memberReferences.emplace_back(name, member.isString() ? member.stringValue() : platform::toJSON(member));
        if (kind == "item" && record["categoryName"].isString()) {
            const std::string& category = record["categoryName"].stringValue();
            categories.insert(category);
            auto type = kDefinitionCategories.find(category);
            if (type != kDefinitionCategories.end() && !LGameDefinition::findDefinition(identifier, type->second))
                problem(name,
                    platform::stringWithFormat(
                        "no \"%@\" of that identifier makes its game item; it could be bought and never given",
                        type->second));
        }
    }
    for (const auto& [name, lock] : lockReferences)
        if (!locks.contains(lock))
            problem(name, platform::stringWithFormat("its \"lockId\" names no lock \"%@\"", lock));
    for (const auto& [name, member] : memberReferences)
        if (!items.contains(member))
            problem(name, platform::stringWithFormat("its \"itemIds\" names no item \"%@\"", member));

    // The store's tabs, and store objects the definitions sell by name (expansions,
    // speed-ups, task costs).
    for (const std::string& type : LGameDefinition::registeredDefinitionTypes()) {
        const LGameDefinition::Table* table = LGameDefinition::allDefinitionsOfType(type);
        if (!table)
            continue;
        for (const auto& [identifier, definition] : *table) {
            if (type == "StoreCategoryDef") {
                for (const platform::Value& category : definition->property("store_categories").arrayItems())
                    if (!category.isString() || !categories.contains(category.stringValue()))
                        definitionProblem(*definition,
                            platform::stringWithFormat(
                                "shows in its tab the store category %@, which the store data lacks",
                                platform::toJSON(category)));
            }
            std::vector<std::string> named;
            for (const platform::Value& entry : definition->property("expansion_data").arrayItems())
                if (entry.isString())
                    named.push_back(entry.stringValue());
            const platform::Value properties = definition->definitionProperties();
            collectTexts(properties, "store_item_id", named);
            collectTexts(properties, "cost_item", named);
            for (const std::string& object : named)
                if (!items.contains(object))
                    definitionProblem(*definition,
                        platform::stringWithFormat(
                            "names the store object \"%@\", which the store data lacks", object));
        }
    }
    return problems;
}
