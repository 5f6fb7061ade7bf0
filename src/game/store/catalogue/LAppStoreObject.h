#pragma once

// What every element sold for real money answers: locks, store objects, currency
// packs and bundles. The purchase itself goes through the in-app purchase layer,
// which looks the element up by its product identifier.

#include "platform/services/PaymentQueue.h"

#include <cstdint>
#include <optional>
#include <string>

class LAppStoreObject {
public:
    virtual const std::string& identifier() const = 0;
    // Empty when the element is not sold for real money.
    virtual const std::string& appStoreIdentifier() const = 0;
    virtual int32_t appStoreTier() const = 0;
    // The loaded App Store product of the identifier; none without an identifier or
    // before the product answer.
    std::optional<platform::StoreProduct> appStoreProduct() const;

protected:
    LAppStoreObject() = default;
    LAppStoreObject(const LAppStoreObject&) = default;
    LAppStoreObject& operator=(const LAppStoreObject&) = default;
    virtual ~LAppStoreObject() = default;
};
