#pragma once

// What the server connection needs of the application delegate: the push token, install tracking
// and the last server fault. Filled by the application shell (registered with platform::Services);
// until then there is no token and nothing is kept.

#include "platform/foundation/Object.h"

#include <optional>
#include <string>

class LNetworkFault;

class QVAppDelegateConnectionServices : public platform::Object {
public:
    // The stored push token as upper-case hexadecimal text; none before registration.
    virtual std::optional<std::string> apnsToken() const { return std::nullopt; }
    // After a registration: the install-tracking service, with the user id as text.
    virtual void trackRegistration(const std::string& userId) { (void)userId; }
    // Keeps the last server fault.
    virtual void setNetworkFault(LNetworkFault& fault) { (void)fault; }
};
