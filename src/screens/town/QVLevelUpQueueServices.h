#pragma once

// The queue of player levels reached while a popup could not be shown; it belongs to the
// level-up screens above the town. The town screen makes sure it exists while the town
// is shown and the default state takes the queued levels to show their popups. Neutral:
// nothing is ever queued.

#include "platform/foundation/Object.h"

#include <cstdint>
#include <vector>

class QVLevelUpQueueServices : public platform::Object {
public:
    static Ref<QVLevelUpQueueServices> shared();

    virtual void setup() { }
    virtual void reset() { }
    // The levels in the order they were reached; the queue is empty afterwards.
    virtual std::vector<uint32_t> getLevelUpQueueAndReset() { return {}; }
};
