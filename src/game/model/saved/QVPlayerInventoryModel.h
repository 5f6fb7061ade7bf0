#pragma once

// The player's inventory in the saved game ("inventory"): store objects owned but not
// placed (a counted set of store object identifiers) and the store locks the player
// has opened. Each change marks the model dirty; a change of the owned objects also
// posts "qv_item_inventory_count_changed" with the identifier.
//
// The record is outside data: an entry of the wrong kind is skipped with a log line.
// Entries of the record that this model does not read are kept and written back, so
// a record written by an older build loses nothing.

#include "game/model/saved/QVKeptRecord.h"
#include "game/model/saved/QVPersistableGameModel.h"

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>

class QVPlayerInventoryModel : public QVPersistableGameModel {
    QV_PERSISTABLE_CLASS(QVPlayerInventoryModel)
public:
    using StoreLocks = std::set<std::string>;
    // Identifier to the number of copies held (never 0).
    using StoreObjects = std::map<std::string, uint64_t, std::less<>>;

    static std::string classNameToPersist() { return "QVPlayerInventoryModel"; }
    // The inventory of the saved game in use (none without one).
    static Ref<QVPlayerInventoryModel> localInventory();
    // A new, empty inventory.
    static Ref<QVPlayerInventoryModel> createDefaultInventory();

    // Locks
    void addStoreLock(const std::string& lockIdentifier);
    bool hasStoreLock(std::string_view lockIdentifier) const;
    const StoreLocks& storeLocks() const { return m_storeLocks; }

    // Owned store objects. Only identifiers the store catalogue knows are added.
    void addStoreObject(const std::string& identifier);
    // Takes one copy away (nothing when none is held); the change is posted either way.
    void removeStoreObject(const std::string& identifier);
    uint64_t countForStoreObject(std::string_view identifier) const;
    bool hasStoreObject(std::string_view identifier) const { return countForStoreObject(identifier) > 0; }
    const StoreObjects& storeObjects() const { return m_storeObjects; }

    // Persistence
    static std::span<const std::string_view> ownPersistedKeys()
    {
        static constexpr std::string_view keys[] = { "locks", "objects" };
        return keys;
    }
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    void didDeserialize(int pass) override;

    std::string description() const override;

private:
    void announceChange(const std::string& setter, const std::string& identifier, bool postCountChange);

    StoreLocks m_storeLocks;
    StoreObjects m_storeObjects;
    QVKeptRecord m_keptRecord;
};
