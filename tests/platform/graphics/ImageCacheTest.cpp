/*
 * Checks that the image cache evicts by recency under a cost or count limit, keeps its total right
 * when a key is replaced, and releases the images it drops.
 */
#include "platform/graphics/ImageCache.h"

#include <gtest/gtest.h>

using platform::Image;
using platform::ImageCache;

namespace {

Ref<Image> tinyImage()
{
    return makeRef<Image>(1, 1, std::vector<uint8_t>(4, 0));
}

} // namespace

TEST(Graphics_ImageCache, StoreOverTheCostLimitEvictsTheLeastRecentlyUsed)
{
    ImageCache cache;
    cache.setTotalCostLimit(300);
    cache.setObject_forKey_cost(tinyImage(), "hut", 100);
    cache.setObject_forKey_cost(tinyImage(), "well", 100);
    cache.setObject_forKey_cost(tinyImage(), "mill", 100);
    ASSERT_TRUE(cache.objectForKey("hut")); // now the most recently used

    // The cost would reach 400 against a limit of 300, so one entry has to go: \"well\", the
    // oldest since the lookup renewed \"hut\".
    cache.setObject_forKey_cost(tinyImage(), "barn", 100);

    EXPECT_TRUE(cache.objectForKey("hut"));
    EXPECT_FALSE(cache.objectForKey("well"));
    EXPECT_TRUE(cache.objectForKey("mill"));
    EXPECT_TRUE(cache.objectForKey("barn"));
    EXPECT_EQ(cache.totalCost(), 300u);
}

TEST(Graphics_ImageCache, ReplacingAKeyReplacesItsCostAndAnOversizeImageIsNotKept)
{
    ImageCache cache;
    cache.setTotalCostLimit(250);
    cache.setObject_forKey_cost(tinyImage(), "hut", 100);
    cache.setObject_forKey_cost(tinyImage(), "hut", 150);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.totalCost(), 150u);

    // 400 can never fit into 250, and the attempt costs \"hut\" its place too: the cache ends up
    // empty.
    cache.setObject_forKey_cost(tinyImage(), "castle", 400);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.totalCost(), 0u);
}

TEST(Graphics_ImageCache, CountLimitAndRemovalReleaseTheImages)
{
    ImageCache cache;
    Ref<Image> kept = tinyImage();
    Weak<Image> watched = kept;
    cache.setObject_forKey_cost(kept, "hut", 1);
    // The cache must hold the only strong reference, or `watched` could not expire.
    kept = nullptr;
    cache.setObject_forKey_cost(tinyImage(), "well", 1);
    // Lowering the limit evicts at once, oldest first, without waiting for the next store.
    cache.setCountLimit(1);

    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(cache.count(), 1u);
    cache.removeObjectForKey("well");
    EXPECT_EQ(cache.count(), 0u);
}
