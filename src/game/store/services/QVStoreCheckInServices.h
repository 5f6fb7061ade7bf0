#pragma once

// The store's answer to the check-in tuning (QVCheckInStoreServices): a random store item
// of a category of the shared catalogue. A member that is not a store item is content
// gone wrong: it is logged and none is picked.

#include "game/model/definitions/QVCheckInStoreServices.h"

class QVStoreCheckInServices : public QVCheckInStoreServices {
public:
    // Registers these answers with platform::Services (QVStoreCatalogueServices does it).
    static void registerServices();

    Ref<platform::Object> randomStoreItemOfCategory(const std::string& category) override;
};
