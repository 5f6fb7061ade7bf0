/*
 * Exercises the collection helpers and the notification queue through small fixed inputs. The
 * array, counted set and dictionary tests check which entries survive, in what order, and what a
 * lookup gives for an absent key. Reference counts of Tile objects tell owning containers from
 * non-owning ones. The queue test collects notifications first and posts them only on a flush;
 * since queue and center outlive a single test, its fixture resets both afterwards.
 */
#include "base/core/LNonRetainingCollections.h"
#include "base/core/NSArrayHelpers.h"
#include "base/core/NSCountedSetHelpers.h"
#include "base/core/NSDictionaryIntegerKeys.h"
#include "base/core/NSNotificationCenterQueue.h"
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::Notification;
using platform::NotificationCenter;
using platform::Value;

namespace {

// A reference-counted element for the containers; its description is embedded in the dictionary
// descriptions compared below, so changing the text breaks those expectations.
class Tile : public platform::Object {
public:
    explicit Tile(int gid)
        : gid(gid)
    {
    }
    std::string description() const override { return "tile " + std::to_string(gid); }
    int gid;
};

} // namespace

TEST(Core_NSArrayHelpers, PassingElementsKeepArrayOrderInEitherDirectionAndStopEndsTheWalk)
{
    const std::vector<int> numbers = { 1, 2, 3, 4, 5, 6 };
    auto even = [](int n) { return n % 2 == 0; };
    EXPECT_EQ(NSArray::arrayOfObjectsPassingTest(numbers, even), (std::vector<int> { 2, 4, 6 }));

    std::vector<size_t> visited;
    // Sets stop on reaching 4 yet still returns true for it, so the element that ends the walk
    // must itself be kept.
    auto evenUntilFour = [&](int n, size_t index, bool& stop) {
        visited.push_back(index);
        stop = n == 4;
        return n % 2 == 0;
    };
    // The walk tests 6, 5 and 4 and ends there, so 2 is not reached. The result is still in array
    // order, not in order of visit.
    EXPECT_EQ(NSArray::arrayOfObjectsWithOptions_passingTest(numbers, NSArray::EnumerationReverse, evenUntilFour),
        (std::vector<int> { 4, 6 }));
    EXPECT_EQ(visited, (std::vector<size_t> { 5, 4, 3 }));
    visited.clear();
    // The 6 would pass the test too; its absence shows that stop ends the walk under this option
    // as well.
    EXPECT_EQ(NSArray::arrayOfObjectsWithOptions_passingTest(numbers, NSArray::EnumerationConcurrent, evenUntilFour),
        (std::vector<int> { 2, 4 }));
}

TEST(Core_NSCountedSetHelpers, CountsRoundTripThroughADictionary)
{
    // Counts may be signed, unsigned or numeric text. Zero, negative and array values must leave
    // the key out of the set altogether.
    Value inventory = Value::dictionary(
        { { "seed", 3 }, { "apple", 1u }, { "none", 0 }, { "debt", -2 }, { "text", "2" }, { "junk", Value::array() } });

    NSCountedSet::CountedSet set = NSCountedSet::initWithDictionary(inventory);

    EXPECT_EQ(set.countForObject("seed"), 3u);
    EXPECT_EQ(set.countForObject("apple"), 1u);
    EXPECT_EQ(set.countForObject("text"), 2u);
    EXPECT_FALSE(set.containsObject("none"));
    EXPECT_FALSE(set.containsObject("debt")); // a negative count adds nothing
    EXPECT_FALSE(set.containsObject("junk"));
    Value back = NSCountedSet::dictionary(set);
    EXPECT_EQ(back, Value::dictionary({ { "seed", 3u }, { "apple", 1u }, { "text", 2u } }));
    // The count comes back unsigned although "seed" went in as a signed 3.
    EXPECT_EQ(back["seed"].type(), Value::Type::UInt);

    // Adding to a filled set accumulates rather than replaces: 3 + 2 = 5.
    NSCountedSet::addObjectsFromDictionary(set, Value::dictionary({ { "seed", 2 } }));
    EXPECT_EQ(set.countForObject("seed"), 5u);
}

TEST(Core_NSDictionaryIntegerKeys, ObjectsUnderIntegerKeysAndIntegersUnderKeys)
{
    auto tiles = NSDictionary::newIntegerKeyDictionary<Tile>();
    auto first = makeRef<Tile>(7);
    NSDictionary::setObject_forIntegerKey(tiles, *first, -3);
    EXPECT_EQ(NSDictionary::objectForIntegerKey(tiles, -3), first);
    EXPECT_FALSE(NSDictionary::objectForIntegerKey(tiles, 3));
    // One reference is the local Ref, the other belongs to the dictionary.
    EXPECT_EQ(first->retainCount(), 2u); // the dictionary owns its values

    auto more = NSDictionary::integerKeyDictionary<Tile>();
    auto second = makeRef<Tile>(8);
    NSDictionary::setObject_forIntegerKey(more, *second, -3);
    NSDictionary::setObject_forIntegerKey(more, *first, 12);
    // On a shared key the added entry wins: -3 changes from tile 7 to tile 8, while 12 is new.
    NSDictionary::addEntriesFromIntegerKeyDictionary(tiles, more);
    EXPECT_EQ(NSDictionary::objectForIntegerKey(tiles, -3), second);
    EXPECT_EQ(NSDictionary::description(tiles), "{-3 = tile 8; 12 = tile 7;}");

    auto grid = NSDictionary::newUnsignedIntegerKeyDictionary<Tile>();
    // This key is 2^40 - 1, so it would be cut short if keys were narrowed to 32 bits.
    NSDictionary::setObject_forUIntegerKey(grid, *first, 0xFFFFFFFFFFull);
    EXPECT_EQ(NSDictionary::objectForUIntegerKey(grid, 0xFFFFFFFFFFull), first);
    EXPECT_EQ(NSDictionary::description(grid), "{1099511627775 = tile 7;}");

    auto counts = NSDictionary::newIntegerValueDictionary();
    // A stored 0 must be told apart from an absent key, which alone yields the default.
    NSDictionary::setIntegerValue_forKey(counts, 0, std::string("zero"));
    EXPECT_EQ(NSDictionary::integerValueForKey_withDefault(counts, std::string("zero"), 9), 0);
    EXPECT_EQ(NSDictionary::integerValueForKey_withDefault(counts, std::string("absent"), 9), 9);
    // Here the keys are object references; looking up the other tile finds nothing and gives the
    // default 1.
    auto sizes = NSDictionary::newUnsignedIntegerValueDictionary<Ref<Tile>>();
    NSDictionary::setUIntegerValue_forKey(sizes, 4u, first);
    EXPECT_EQ(NSDictionary::uintegerValueForKey_withDefault(sizes, first, 1u), 4u);
    EXPECT_EQ(NSDictionary::uintegerValueForKey_withDefault(sizes, second, 1u), 1u);
}

TEST(Core_LNonRetainingCollections, HoldingAnElementLeavesItsLifetimeAlone)
{
    auto tile = makeRef<Tile>(1);
    auto array = LCreateNonRetainingCFArray<Tile>();
    auto frames = LCreateNonRetainingDictionary<Tile>();
    array.push_back(tile.get());
    frames["hut.png"] = tile.get();
    // Both containers hold the tile by now, yet the local Ref remains its one owner. An element
    // must therefore outlive its entries.
    EXPECT_EQ(tile->retainCount(), 1u);
    // Removal must not release what was never retained, or the tile would be destroyed while the
    // local Ref still points to it.
    array.clear();
    frames.erase("hut.png");
    EXPECT_EQ(tile->retainCount(), 1u);
}

// Clears the pending queue and the center after each test, so that no notification or observer
// reaches the next one.
class Core_NSNotificationCenterQueue : public ::testing::Test {
protected:
    void TearDown() override
    {
        NSNotificationCenter::resetNotificationQueue();
        NotificationCenter::reset();
    }
};

TEST_F(Core_NSNotificationCenterQueue, FlushPostsInOrderAndNotificationsQueuedMeanwhileWaitForTheNextFlush)
{
    std::vector<std::string> posted;
    Ref<platform::Object> token = NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
        "", nullptr, [&](Notification& notification) {
            posted.push_back(notification.name());
            // Queues a notification from inside a flush, when the queue is being worked through.
            // It must neither disturb the posting of "c" nor be posted in the same pass.
            if (notification.name() == "b")
                NSNotificationCenter::queueNotification(*makeRef<Notification>("late"));
        });
    // The temporary Ref is gone after this statement, so the queue itself must keep what it needs
    // to post later.
    NSNotificationCenter::queueNotification(*makeRef<Notification>("a"));
    NSNotificationCenter::queueNotification(*makeRef<Notification>("b"));
    NSNotificationCenter::queueNotification(*makeRef<Notification>("c"));
    EXPECT_TRUE(posted.empty());

    NSNotificationCenter::flushNotificationQueue();
    EXPECT_EQ(posted, (std::vector<std::string> { "a", "b", "c" }));
    EXPECT_EQ(NSNotificationCenter::queuedNotificationCount(), 1u);

    NSNotificationCenter::flushNotificationQueue();
    EXPECT_EQ(posted, (std::vector<std::string> { "a", "b", "c", "late" }));
    // The block captures the local vector by reference, so the observer is removed before that
    // vector goes out of scope.
    NotificationCenter::defaultCenter().removeObserver(*token);
}
