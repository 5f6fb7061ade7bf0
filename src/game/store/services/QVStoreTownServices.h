#pragma once

// The store's answers to the town's models: what a building sells back for, the
// default houses, the price and lock of an expansion clearing, the partner pet's
// lock, and pets put back in the inventory. Registered at start-up with
// registerShared (after the model's own set-up).

#include "game/model/saved/QVTownServices.h"

class QVStoreTownServices : public QVTownServices {
public:
    static void registerShared();

    int32_t sellPriceForBuildingDef(const LGameDefinitionProtocol& buildingDef) override;
    Ref<LGameDefinition> pickRandomHouse() override;
    bool isDefaultHousingDef(const LGameDefinitionProtocol& buildingDef) override;
    int32_t upgradeCostForStoreObject(const std::string& identifier) override;
    bool isStoreObjectUnlocked(const std::string& identifier) override;
    bool unlockStoreObjectLock(const std::string& identifier) override;
    void addStoreObjectToInventory(const std::string& identifier) override;
};
