#pragma once

// The levels the player reached, oldest first, waiting for the town's default state to
// show a level-up screen for each. One instance while the town screen exists: levels
// reached before it is made or after it is freed are not queued.

#include "screens/town/QVLevelUpQueueServices.h"

#include "platform/foundation/Notification.h"

#include <cstdint>
#include <vector>

class QVLevelUpDisplayQueue : public platform::Object {
public:
    QVLevelUpDisplayQueue();
    ~QVLevelUpDisplayQueue() override;

    // The instance (made on first use), making it, freeing it.
    static Ref<QVLevelUpDisplayQueue> queue();
    static void setup();
    static void reset();
    static bool exists();

    void levelUp(platform::Notification& note);
    std::vector<uint32_t> getLevelUpQueueAndReset();
    const std::vector<uint32_t>& levelUpQueue() const { return m_levelUpQueue; }

private:
    std::vector<uint32_t> m_levelUpQueue;
};

// The town's level-up queue seam filled with the queue above.
class QVLevelUpDisplayQueueServices final : public QVLevelUpQueueServices {
public:
    void setup() override { QVLevelUpDisplayQueue::setup(); }
    void reset() override { QVLevelUpDisplayQueue::reset(); }
    std::vector<uint32_t> getLevelUpQueueAndReset() override;
};
