/*
 * Checks the store catalogue against itself and against the game definitions, gathering a line of
 * text for each problem instead of stopping at the first. One pass over the store records collects
 * the currencies, locks and items they define and judges prices on the way. References to locks
 * and items wait until that pass is over, because they may point to a later record. A last pass
 * goes the other way and looks up the store objects that the definitions name.
 */
#include "ContentValidation.h"

#include "platform/foundation/Format.h"

#include <map>
#include <set>
#include <utility>

namespace {

// Catalogue categories whose items are made from the definition of the same identifier.
const std::map<std::string, std::string> kStoreDefinitionCategories = {
    { "housing", "HousingDef" },
    { "business", "BusinessDef" },
    { "pet", "PetDef" },
    { "town_decoration", "TownDecorationDef" },
    { "road", "RoadDef" },
    { "train", "TrainDef" },
};

// Eight spellings for seven kinds, as "currency_pack" and "currencyPack" are the same one. The
// finding for an unknown class states the number seven, so a new kind changes that text too.
const std::set<std::string> kStoreRecordKinds
    = { "currency", "lock", "item", "category", "promotion", "currency_pack", "currencyPack", "bundle" };

// A key in either spelling ("lock_id" or "lockId").
const platform::Value& storeRecordValue(const platform::Value& record, const char* snake, const char* camel)
{
    // The snake spelling wins when a record has both. The result refers into the record and is not
    // a copy.
    return record.contains(snake) ? record[snake] : record[camel];
}

// Every text under the key anywhere inside the value, with the record it is in.
void collectStoreReferences(const platform::Value& value, const char* key, std::vector<std::string>& found)
{
    if (value.isDictionary()) {
        for (const platform::Value::Entry& entry : value.dictionaryEntries()) {
            // A matching key whose value is not a string is searched like any other, so a nested
            // match is still found. Results are appended, which lets several calls share one list.
            if (entry.key == key && entry.value.isString())
                found.push_back(entry.value.stringValue());
            else
                collectStoreReferences(entry.value, key, found);
        }
    } else if (value.isArray()) {
        for (const platform::Value& item : value.arrayItems())
            collectStoreReferences(item, key, found);
    }
}

} // namespace

std::vector<std::string> ContentValidation::storeFindings(
    const platform::Value& store, const platform::Value& definitions)
{
    std::vector<std::string> found;
    // Keyed by type and identifier together, so a PetDef does not stand in for a HousingDef of the
    // same identifier.
    std::set<std::pair<std::string, std::string>> defined;
    for (const platform::Value& record : definitions.arrayItems())
        defined.emplace(record["def_type"].stringValue(), record["def_identifier"].stringValue());

    std::set<std::string> currencies, locks, objects;
    std::vector<std::pair<std::string, std::string>> lockReferences, memberReferences; // (record, target)
    for (size_t index = 0; index < store.size(); ++index) {
        const platform::Value& record = store[index];
        // Built before the record is checked, so that each finding can use it; the index counts
        // from 0 and still points to the record when the identifier is missing.
        const std::string name = platform::stringWithFormat("store record %zu (\"%@\")", index,
            record["identifier"].isString() ? record["identifier"].stringValue() : "");
        // A record skipped here or for want of an identifier defines nothing, so references to it
        // are reported as well.
        if (!record.isDictionary() || !record["class"].isString()
            || !kStoreRecordKinds.contains(record["class"].stringValue())) {
            found.push_back(name + ": \"class\" is not one of the seven store kinds");
            continue;
        }
        const std::string& kind = record["class"].stringValue();
        const platform::Value& identifier = record["identifier"];
        if (!identifier.isString() || identifier.stringValue().empty()) {
            found.push_back(name + ": no \"identifier\"");
            continue;
        }
        for (auto [snake, camel] : { std::pair { "price", "price" }, std::pair { "unlock_price", "unlockPrice" } }) {
            const platform::Value& amount = storeRecordValue(record, snake, camel);
            // A price is optional; only one that is present has to name a currency.
            if (amount.isNull())
                continue;
            const platform::Value& currency = amount["currency"];
            // The tests run from the most basic on, so a price yields one finding at most. The
            // currency must come from an earlier record, as the set holds only those read so far.
            if (!amount.isDictionary() || !currency.isString())
                found.push_back(name + ": \"" + snake + "\" is not an amount naming its currency");
            else if (!currencies.contains(currency.stringValue()))
                found.push_back(name + ": \"" + snake + "\" names the currency \"" + currency.stringValue()
                    + "\" before it is defined");
            else if (currency.stringValue() != "soft_currency" && currency.stringValue() != "hard_currency")
                found.push_back(
                    name + ": \"" + snake + "\" is in \"" + currency.stringValue() + "\", which no player can pay");
        }
        // Comes after the price check, so a currency cannot be priced in itself on its first
        // appearance. Only "item" records count as objects; a member naming a currency pack is
        // reported.
        if (kind == "currency")
            currencies.insert(identifier.stringValue());
        else if (kind == "lock")
            locks.insert(identifier.stringValue());
        else if (kind == "item")
            objects.insert(identifier.stringValue());
        if (const platform::Value& lock = storeRecordValue(record, "lock_id", "lockId"); lock.isString())
            lockReferences.emplace_back(name, lock.stringValue());
        for (const platform::Value& member : storeRecordValue(record, "item_ids", "itemIds").arrayItems())
            memberReferences.emplace_back(name, member.stringValue());
        const platform::Value& category = storeRecordValue(record, "category_name", "categoryName");
        if (kind == "item" && category.isString()) {
            // An item in the category "pet" needs a PetDef with the item's own identifier.
            // Categories outside the table need no definition.
            auto definitionType = kStoreDefinitionCategories.find(category.stringValue());
            if (definitionType != kStoreDefinitionCategories.end()
                && !defined.contains({ definitionType->second, identifier.stringValue() }))
                found.push_back(
                    name + ": no \"" + definitionType->second + "\" of that identifier makes its game item");
        }
    }
    // All records have been read by now, so a lock may stand after the record that uses it.
    for (const auto& [name, lock] : lockReferences)
        if (!locks.contains(lock))
            found.push_back(name + ": \"lockId\" names no lock \"" + lock + "\"");
    for (const auto& [name, member] : memberReferences)
        if (!objects.contains(member))
            found.push_back(name + ": \"itemIds\" names no item \"" + member + "\"");

    // Store objects the definitions name.
    for (const platform::Value& record : definitions.arrayItems()) {
        // The strings in "expansion_data" have no key of their own, so collectStoreReferences
        // would pass them over and they are gathered here. An object named twice in a definition
        // is reported twice.
        std::vector<std::string> named;
        for (const platform::Value& entry : record["expansion_data"].arrayItems())
            if (entry.isString())
                named.push_back(entry.stringValue());
        collectStoreReferences(record, "store_item_id", named);
        collectStoreReferences(record, "cost_item", named);
        for (const std::string& object : named)
            if (!objects.contains(object))
                found.push_back(
                    platform::stringWithFormat("%@:%@ names the store object \"%@\", which the store data lacks",
                        record["def_type"].stringValue(), record["def_identifier"].stringValue(), object));
    }
    return found;
}
