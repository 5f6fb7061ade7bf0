#pragma once

// The developer debug settings live with the game screens; the application registers
// them with platform::Services. Without them every setting is off.

#include "platform/foundation/Object.h"

class QVDebugSettingsServices : public platform::Object {
public:
    // Whether debug setting number `setting` is on.
    virtual bool test(unsigned setting) const
    {
        (void)setting;
        return false;
    }
};
