#pragma once

// What the check-in tuning asks of the store: a store item of a category, picked at
// random (the boosted check-in's item). Filled by the store (QVStoreCheckInServices,
// registered with platform::Services); until then there is none.

#include "platform/foundation/Object.h"

#include <string>

class QVCheckInStoreServices : public platform::Object {
public:
    // A store item (an LStoreItem) of the category, or none.
    virtual Ref<platform::Object> randomStoreItemOfCategory(const std::string& /*category*/) { return {}; }
};
