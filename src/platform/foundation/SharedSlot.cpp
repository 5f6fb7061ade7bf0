#include "platform/foundation/SharedSlot.h"

#include <type_traits>
#include <vector>

namespace platform {

static_assert(
    std::is_trivially_destructible_v<SharedSlot<int>>, "a slot is never destroyed: its value outlives the exit");

namespace {

struct SlotList {
    std::mutex lock;
    std::vector<SharedSlotBase*> slots;
};

SlotList& slotList()
{
    // Never destroyed, like the slots it lists.
    static SlotList* list = new SlotList;
    return *list;
}

} // namespace

SharedSlotBase::SharedSlotBase(SharedSlotScope scope)
{
    SharedSlots::enter(*this, scope);
}

void SharedSlots::enter(SharedSlotBase& slot, SharedSlotScope scope)
{
    if (scope == SharedSlotScope::Process)
        return; // the data reset passes it by
    SlotList& list = slotList();
    std::lock_guard<std::mutex> guard(list.lock);
    list.slots.push_back(&slot);
}

void SharedSlots::resetAll()
{
    std::vector<SharedSlotBase*> slots;
    {
        SlotList& list = slotList();
        std::lock_guard<std::mutex> guard(list.lock);
        slots = list.slots;
    }
    // Outside the list's lock: a value going away may make another slot.
    for (auto it = slots.rbegin(); it != slots.rend(); ++it)
        (*it)->reset();
}

} // namespace platform
