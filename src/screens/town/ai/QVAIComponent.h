#pragma once

// A town object's brain: what the object steps in its own update and lets go of when
// the world takes it out. Goal trees are the only brains the town has.

#include "platform/foundation/Object.h"

class QVAIComponent : public platform::Object {
public:
    // One step of the world's simulation, in seconds.
    virtual void update(float seconds) = 0;
    // The object is leaving the world: stop everything that still runs.
    virtual void dispose() = 0;
};
