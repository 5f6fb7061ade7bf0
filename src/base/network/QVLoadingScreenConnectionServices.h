#pragma once

// How server faults and network errors reach the loading screen, on the main thread. Filled by the
// loading screen (registered with platform::Services); until then they are only logged.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class QVLoadingScreenConnectionServices : public platform::Object {
public:
    // The loading screen acts by the fault's code; {"fault": LNetworkFault, "request": LNetworkRequest}.
    virtual void encounteredNetworkFault(const platform::Value& faultAndRequest) { (void)faultAndRequest; }
    virtual void encounteredNetworkError(const platform::Error& error) { (void)error; }
};
