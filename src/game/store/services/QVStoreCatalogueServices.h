#pragma once

// The store's answers to the game definitions (QVStoreServices): the current price of
// a store object from the shared catalogue, the store locks the local player holds,
// and the data source of the player's pets for store expressions.

#include "game/model/definitions/QVDefinitionServices.h"

class QVStoreCatalogueServices : public QVStoreServices {
public:
    // Registers these answers with platform::Services; called at start-up (and by tests).
    static void registerServices();

    std::optional<QVStorePrice> priceForStoreObject(const std::string& identifier) override;
    bool hasStoreLock(const std::string& lockIdentifier) override;
    platform::Value simplePetsDataSource() override;
};
