/*
 * Checks a pool that keeps idle objects under string keys and hands them back last in, first out.
 * The pool owns what it holds until the object is dequeued, the pool is reset or a memory warning
 * arrives through the shared notification center. Its registration there must end with the pool's
 * own life.
 */
#include "base/core/LObjectPool.h"

#include "platform/foundation/NotificationCenter.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

namespace {

class Sprite : public platform::Object { };

} // namespace

TEST(Core_LObjectPool, ObjectsOfAKeyComeBackMostRecentFirst)
{
    Ref<LObjectPool> pool = makeRef<LObjectPool>();
    Ref<Sprite> first = makeRef<Sprite>();
    Ref<Sprite> second = makeRef<Sprite>();
    pool->addObjectForReuse_withKey(first, "cat");
    pool->addObjectForReuse_withKey(second, "cat");

    // A key that was never used and a key that has run empty both give null; the pool does not
    // create objects itself.
    EXPECT_EQ(pool->dequeueObjectForReuseWithKey("dog"), nullptr);
    EXPECT_EQ(pool->dequeueObjectForReuseWithKey("cat"), second);
    EXPECT_EQ(pool->dequeueObjectForReuseWithKey("cat"), first);
    EXPECT_EQ(pool->dequeueObjectForReuseWithKey("cat"), nullptr);
}

TEST(Core_LObjectPool, PoolOwnsItsIdleObjects)
{
    Ref<LObjectPool> pool = makeRef<LObjectPool>();
    // Watches without owning. Once the inner scope drops the test's own reference, only the pool
    // can keep the sprite alive.
    Weak<Sprite> watched;
    {
        Ref<Sprite> sprite = makeRef<Sprite>();
        watched = sprite;
        pool->addObjectForReuse_withKey(sprite, "cat");
    }
    EXPECT_FALSE(watched.expired());
    pool->reset();
    EXPECT_TRUE(watched.expired());
}

TEST(Core_LObjectPool, MemoryWarningEmptiesEveryKey)
{
    Ref<LObjectPool> pool = makeRef<LObjectPool>();
    pool->addObjectForReuse_withKey(makeRef<Sprite>(), "cat");
    pool->addObjectForReuse_withKey(makeRef<Sprite>(), "dog");
    // The count covers all keys together: one "cat" and one "dog" make 2.
    ASSERT_EQ(pool->idleObjectCount(), 2u);

    testsupport::TraceCapture trace;
    platform::NotificationCenter::defaultCenter().postNotificationName_object(
        LObjectPool::kMemoryWarningNotification, nullptr);
    EXPECT_EQ(pool->idleObjectCount(), 0u);
    EXPECT_EQ(trace.lines(),
        std::vector<std::string> { "I [LObjectPool] LObjectPool:didReceiveMemoryWarning - dumping all objects" });
}

TEST(Core_LObjectPool, PoolThatIsGoneNoLongerObservesMemoryWarnings)
{
    // Compared relative to a starting count, since other objects in the process may be observing
    // the shared center.
    const size_t before = platform::NotificationCenter::defaultCenter().observerCount();
    {
        Ref<LObjectPool> pool = makeRef<LObjectPool>();
        EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(), before + 1);
    }
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(), before);
    // Posting after the pool is gone shows that the notification no longer leads to the destroyed
    // object.
    platform::NotificationCenter::defaultCenter().postNotificationName_object(
        LObjectPool::kMemoryWarningNotification, nullptr);
}
