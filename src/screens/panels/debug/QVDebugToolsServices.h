#pragma once

// What the developer screens ask of the application: resetting the whole game and logging
// in anew (the language picker, so that the strings of the chosen language load). The
// application registers its own; until then the request is a log line.

#include "platform/foundation/Object.h"

class QVDebugToolsServices : public platform::Object {
public:
    static Ref<QVDebugToolsServices> shared();
    virtual void forceRelogon();
};
