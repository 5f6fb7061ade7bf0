/*
 * Holds a set of opened locks and a map of copy counts, and takes each change through the same
 * sequence: callWillChange, the edit, then announceChange, which marks the model dirty, tells the
 * property watchers and, for objects, posts the count event. A stored count stays above 0, a rule
 * that adding, removing and loading each uphold. Loading inspects the raw record entry by entry
 * and logs what it cannot use, while m_keptRecord carries entries under other keys through to
 * persist.
 */
#include "game/model/saved/QVPlayerInventoryModel.h"

#include "base/core/LLogMacro.h"
#include "base/core/NSObjectPropertyWatching.h"
#include "game/model/definitions/QVDefinitionServices.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVSaveGame.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Services.h"

#include <limits>

namespace {

// A count of the saved "objects": a whole number of at least 0 (an older writer may
// have stored it as a double). Anything else is damaged.
std::optional<uint64_t> inventorySavedCount(const platform::Value& value)
{
    switch (value.type()) {
    case platform::Value::Type::UInt:
        return value.unsignedLongLongValue();
    case platform::Value::Type::Int:
        if (value.longLongValue() >= 0)
            return uint64_t(value.longLongValue());
        return std::nullopt;
    case platform::Value::Type::Double: {
        double count = value.doubleValue();
        // The range tests come first because converting a negative, too large or NaN double to
        // uint64_t is undefined; 1.8e19 lies just below 2 to the 64th. Then 3.0 gives 3, while 2.5
        // becomes 2 on the way and is refused.
        if (count >= 0 && count < 1.8e19 && count == double(uint64_t(count)))
            return uint64_t(count);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

Ref<QVPlayerInventoryModel> QVPlayerInventoryModel::localInventory()
{
    return QVSaveGame::localInventory();
}

Ref<QVPlayerInventoryModel> QVPlayerInventoryModel::createDefaultInventory()
{
    return makeRef<QVPlayerInventoryModel>();
}

void QVPlayerInventoryModel::announceChange(
    const std::string& setter, const std::string& identifier, bool postCountChange)
{
    // This is the other half of the callWillChange made before the edit, and both must name the
    // same setter. The model is marked dirty before the watchers run, and they already see the new
    // value.
    markDirty();
    LYPropertyWatching::callDidChange(*this, setter);
    if (postCountChange)
        QVGameNotifications::notifyInventoryCountChanged(makeRef<QVGameEventIdentifier>(identifier));
}

void QVPlayerInventoryModel::addStoreLock(const std::string& lockIdentifier)
{
    LYPropertyWatching::callWillChange(*this, "setStoreLocks:");
    m_storeLocks.insert(lockIdentifier);
    announceChange("setStoreLocks:", lockIdentifier, false);
}

bool QVPlayerInventoryModel::hasStoreLock(std::string_view lockIdentifier) const
{
    // StoreLocks uses the default comparator, so the lookup needs a std::string; StoreObjects has
    // std::less<> and takes the view directly.
    return m_storeLocks.find(std::string(lockIdentifier)) != m_storeLocks.end();
}

void QVPlayerInventoryModel::addStoreObject(const std::string& identifier)
{
    // Only what the store sells can be placed again from the inventory.
    if (!platform::Services::get<QVStoreServices>()->hasStoreObject(identifier)) {
        LLOG_INFO(LogGroup::Inventory, "Inventory: no store object '%@'; not added", identifier);
        return;
    }
    LYPropertyWatching::callWillChange(*this, "setStoreObjects:");
    // A first copy creates the entry at 0 and raises it to 1. At the largest value the count stays
    // put, since wrapping to 0 would break the rule that no entry holds 0.
    uint64_t& count = m_storeObjects[identifier];
    if (count < std::numeric_limits<uint64_t>::max())
        ++count;
    announceChange("setStoreObjects:", identifier, true);
}

void QVPlayerInventoryModel::removeStoreObject(const std::string& identifier)
{
    LYPropertyWatching::callWillChange(*this, "setStoreObjects:");
    // Going from 2 to 1 keeps the entry, going from 1 to 0 erases it. As no stored count is 0, the
    // decrement cannot wrap.
    if (auto held = m_storeObjects.find(identifier); held != m_storeObjects.end()) {
        if (--held->second == 0)
            m_storeObjects.erase(held);
    }
    announceChange("setStoreObjects:", identifier, true);
}

uint64_t QVPlayerInventoryModel::countForStoreObject(std::string_view identifier) const
{
    auto held = m_storeObjects.find(identifier);
    return held == m_storeObjects.end() ? 0 : held->second;
}

void QVPlayerInventoryModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    const platform::Value& record = loader.dictionary();
    const platform::Value& locks = record["locks"];
    // Null passes without a log line: a record that has no such entry simply means no locks.
    if (!locks.isNull() && !locks.isArray())
        LLOG_ERROR(LogGroup::Inventory, "Inventory: \"locks\" is a %s, not an array; no lock read",
            platform::Value::typeName(locks.type()));
    for (const platform::Value& lock : locks.arrayItems()) {
        if (lock.isString() && !lock.stringValue().empty())
            m_storeLocks.insert(lock.stringValue());
        else
            LLOG_ERROR(LogGroup::Inventory, "Inventory: lock %@ is not an identifier; skipped", lock);
    }
    const platform::Value& objects = record["objects"];
    if (!objects.isNull() && !objects.isDictionary())
        LLOG_ERROR(LogGroup::Inventory, "Inventory: \"objects\" is a %s, not a dictionary; no object read",
            platform::Value::typeName(objects.type()));
    for (const platform::Value::Entry& entry : objects.dictionaryEntries()) {
        std::optional<uint64_t> count = inventorySavedCount(entry.value);
        if (!count || entry.key.empty()) {
            LLOG_ERROR(LogGroup::Inventory, "Inventory: object '%@' has count %@, not a whole number; skipped",
                entry.key, entry.value);
            continue;
        }
        // A saved 0 is valid but is left out without a log line, because a held identifier has a
        // count of at least 1.
        if (*count > 0)
            m_storeObjects[std::string(entry.key)] = *count;
    }
    m_keptRecord.load(loader, ownPersistedKeys());
}

void QVPlayerInventoryModel::persist(LPersistableObjectArchiver& archiver)
{
    QVPersistableGameModel::persist(archiver);
    std::vector<platform::Value> locks;
    locks.reserve(m_storeLocks.size());
    for (const std::string& lock : m_storeLocks)
        locks.emplace_back(lock);
    archiver.setArray_forKey(platform::Value::array(std::move(locks)), "locks");
    platform::Value objects = platform::Value::dictionary();
    for (const auto& [identifier, count] : m_storeObjects)
        objects.set(identifier, platform::Value(count));
    archiver.setDictionary_forKey(objects, "objects");
    m_keptRecord.persist(archiver);
}

void QVPlayerInventoryModel::didDeserialize(int pass)
{
    QVPersistableGameModel::didDeserialize(pass);
    m_keptRecord.forwardDidDeserialize(pass);
}

std::string QVPlayerInventoryModel::description() const
{
    std::string objects;
    // The map is sorted by identifier, so the text has a stable order, such as "bench=2 tree=1".
    for (const auto& [identifier, count] : m_storeObjects)
        objects += platform::stringWithFormat(
            "%s%@=%llu", objects.empty() ? "" : " ", identifier, static_cast<unsigned long long>(count));
    return platform::stringWithFormat("<QVPlayerInventoryModel locks=%zu objects={%@}>", m_storeLocks.size(), objects);
}
