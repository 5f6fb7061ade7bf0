#pragma once

// The root of the game's model objects. Making one makes sure the shared queue of
// coalesced notifications exists, which model observers rely on.

#include "platform/foundation/Object.h"

class QVGameModel : public platform::Object {
public:
    QVGameModel();
};
