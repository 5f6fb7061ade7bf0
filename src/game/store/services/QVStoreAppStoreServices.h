#pragma once

// The store's answers to the saved App Store model (QVAppStorePurchaseServices): a
// verified purchase applied from the shared catalogue by its product identifier (a
// currency pack credited, a store object or pet put in the inventory, a lock opened),
// and the tier, promotion and featured flag of what is sold under an identifier.

#include "game/model/saved/QVAppStoreServices.h"

class QVStoreAppStoreServices : public QVAppStorePurchaseServices {
public:
    // Registers these answers with platform::Services (QVStoreCatalogueServices does it).
    static void registerServices();

    Applied applyPurchase(const std::string& kind, const std::string& productIdentifier) override;
    Element elementForProduct(const std::string& productIdentifier) override;
};
