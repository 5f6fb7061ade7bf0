/*
 * Checks that an object derived from QVSingleton outlives its last strong reference, that copy()
 * hands back the object itself and that its retain count reads as the largest uint32_t.
 */
#include "base/core/QVSingleton.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class DebugSettings : public QVSingleton {
public:
    DebugSettings() = default;
    int value = 7;
};

} // namespace

TEST(Core_QVSingleton, DroppingEveryReferenceNeverFreesIt)
{
    Weak<DebugSettings> watched;
    DebugSettings* address = nullptr;
    {
        Ref<DebugSettings> settings = makeRef<DebugSettings>();
        address = settings.get();
        watched = settings;
        Ref<DebugSettings> more = settings;
    }
    // lock() gives a reference only while the object lives, so success here, after the block
    // dropped both strong references, shows that it was not freed.
    Ref<DebugSettings> again = watched.lock();
    ASSERT_TRUE(again);
    EXPECT_EQ(again.get(), address);
    EXPECT_EQ(again->value, 7);
}

TEST(Core_QVSingleton, CopyIsTheSameObjectAndTheCountIsTheLargest)
{
    Ref<DebugSettings> settings = makeRef<DebugSettings>();
    EXPECT_EQ(settings->copy().get(), settings.get());
    EXPECT_EQ(settings->retainCount(), std::numeric_limits<uint32_t>::max());
}
