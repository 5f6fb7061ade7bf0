#pragma once

// What the town's models need of the store and the player's inventory, which sit above
// the saved game. The store registers its implementation in platform::Services at
// start-up (QVStoreTownServices); the neutral defaults here keep a game without it
// consistent: buildings sell for nothing, no house is a store default, expansions cost
// nothing and are open, and nothing goes to the inventory. What they ask of the town's
// world is QVTownWorldServices.

#include "game/model/definitions/LGameDefinition.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <string>

class QVTownServices : public platform::Object {
public:
    // The services in use (the neutral defaults when none are registered).
    static Ref<QVTownServices> shared();

    // The store: what a building of this definition sells back for.
    virtual int32_t sellPriceForBuildingDef(const LGameDefinitionProtocol& buildingDef);
    // A random default house of the "housing" store category, or none.
    virtual Ref<LGameDefinition> pickRandomHouse();
    // Whether the definition is one of the default houses of the store.
    virtual bool isDefaultHousingDef(const LGameDefinitionProtocol& buildingDef);
    // The price and lock of the store object of an expansion clearing.
    virtual int32_t upgradeCostForStoreObject(const std::string& identifier);
    virtual bool isStoreObjectUnlocked(const std::string& identifier);
    // A partner pet's store lock is opened for the player (inventory); true when it had one.
    virtual bool unlockStoreObjectLock(const std::string& identifier);

    // The inventory: one owned store object of that identifier (a pet to place again).
    virtual void addStoreObjectToInventory(const std::string& identifier);
};
