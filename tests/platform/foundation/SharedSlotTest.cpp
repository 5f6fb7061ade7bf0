#include "platform/foundation/SharedSlot.h"

#include "platform/foundation/Object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> dropped;

class SlotHeld : public platform::Object {
public:
    explicit SlotHeld(std::string name)
        : name(std::move(name))
    {
    }
    ~SlotHeld() override { dropped.push_back(name); }
    std::string name;
};

Ref<SlotHeld>& firstShared()
{
    static platform::SharedSlot<Ref<SlotHeld>> slot;
    Ref<SlotHeld>& shared = slot.value();
    if (!shared)
        shared = makeRef<SlotHeld>("first");
    return shared;
}

struct Counts {
    int made = 0;
};

Counts& secondShared()
{
    static platform::SharedSlot<Counts> slot;
    return slot.value();
}

// The data reset reaches every slot, whatever it holds: each starts afresh on its next use.
TEST(Foundation_SharedSlot, TheDataResetEmptiesEverySlot)
{
    Ref<SlotHeld> kept = firstShared();
    EXPECT_EQ(firstShared().get(), kept.get()) << "one value while nothing resets";
    secondShared().made = 3;
    kept = nullptr;
    dropped.clear();

    platform::SharedSlots::resetAll();
    EXPECT_EQ(dropped, (std::vector<std::string> { "first" }));
    EXPECT_EQ(secondShared().made, 0) << "made afresh";
    Ref<SlotHeld> again = firstShared();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->name, "first");
}

// What belongs to the process is passed by the data reset; only its own reset empties it.
TEST(Foundation_SharedSlot, AProcessSlotOutlivesTheDataReset)
{
    static platform::SharedSlot<Counts> processSlot(platform::SharedSlotScope::Process);
    processSlot.value().made = 5;
    platform::SharedSlots::resetAll();
    EXPECT_EQ(processSlot.value().made, 5);
    processSlot.reset();
    EXPECT_EQ(processSlot.value().made, 0);
}

} // namespace
