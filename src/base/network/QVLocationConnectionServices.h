#pragma once

// What requests need of the location manager. Filled by places and check-ins (registered with
// platform::Services); until then a location counts as measured.

#include "platform/foundation/Object.h"

class QVLocationConnectionServices : public platform::Object {
public:
    // Whether the current location was picked by hand rather than measured.
    virtual bool locationManuallySet() const { return false; }
};
