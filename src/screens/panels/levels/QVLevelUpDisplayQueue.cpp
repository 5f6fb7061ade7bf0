/*
 * Gathers level-up notifications into a list until a caller drains it. The shared instance
 * subscribes itself when made and unsubscribes when destroyed, so its lifetime decides which
 * levels are recorded. The service class passes the town's calls on to that instance.
 */
#include "screens/panels/levels/QVLevelUpDisplayQueue.h"

#include "base/core/LLogMacro.h"
#include "game/model/events/QVGameNotifications.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedSlot.h"

namespace {

// The levels the player reached and has not yet been shown: the game's, so the data
// reset drops them.
Ref<QVLevelUpDisplayQueue>& levelUpQueueInstance()
{
    static platform::SharedSlot<Ref<QVLevelUpDisplayQueue>> instance;
    return instance.value();
}

} // namespace

QVLevelUpDisplayQueue::QVLevelUpDisplayQueue()
{
    platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &QVLevelUpDisplayQueue::levelUp, QVGameEvent::kLevelUp, nullptr);
}

QVLevelUpDisplayQueue::~QVLevelUpDisplayQueue()
{
    platform::NotificationCenter::defaultCenter().removeObserver(*this);
}

Ref<QVLevelUpDisplayQueue> QVLevelUpDisplayQueue::queue()
{
    if (!levelUpQueueInstance())
        setup();
    return levelUpQueueInstance();
}

void QVLevelUpDisplayQueue::setup()
{
    // A repeated call keeps the present instance, and with it the levels still waiting.
    if (!levelUpQueueInstance())
        levelUpQueueInstance() = makeRef<QVLevelUpDisplayQueue>();
}

void QVLevelUpDisplayQueue::reset()
{
    levelUpQueueInstance() = nullptr;
}

bool QVLevelUpDisplayQueue::exists()
{
    return bool(levelUpQueueInstance());
}

void QVLevelUpDisplayQueue::levelUp(platform::Notification& note)
{
    const uint32_t level = note.userInfo()["level"].unsignedIntValue();
    LLOG_DEBUG(LogGroup::Levels, "level index %u reached, queued for its screen", level);
    m_levelUpQueue.push_back(level);
}

std::vector<uint32_t> QVLevelUpDisplayQueue::getLevelUpQueueAndReset()
{
    // Swapping with an empty list hands out each level once: with 4 and 5 waiting, the first call
    // returns both and the next returns none.
    std::vector<uint32_t> levels;
    levels.swap(m_levelUpQueue);
    return levels;
}

std::vector<uint32_t> QVLevelUpDisplayQueueServices::getLevelUpQueueAndReset()
{
    // The check comes first because queue() would make, and so subscribe, an instance just to be
    // asked.
    return QVLevelUpDisplayQueue::exists() ? QVLevelUpDisplayQueue::queue()->getLevelUpQueueAndReset()
                                           : std::vector<uint32_t> {};
}
