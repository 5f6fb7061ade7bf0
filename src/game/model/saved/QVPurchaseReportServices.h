#pragma once

// Where the player model reports the first purchase: the install-tracking service,
// registered with platform::Services by the application. Until then the report goes
// nowhere.

#include "platform/foundation/Object.h"

#include <string>

class QVPurchaseReportServices : public platform::Object {
public:
    // The first purchase: player id as text, price and currency code.
    virtual void reportPurchase(const std::string& playerId, double price, const std::string& currency)
    {
        (void)playerId;
        (void)price;
        (void)currency;
    }
};
