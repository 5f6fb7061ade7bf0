/*
 * Checks CCArray, a growable ordered array that holds references on its elements. Most cases build
 * numbered elements with the helpers, edit an array and turn its order back into a short string of
 * ids, so the expected result reads as text such as "0 3 2". Around that, they pin down how
 * capacity grows and shrinks, how many references a stored element carries, which misuse asserts,
 * and what survives a keyed archive. Two element classes are needed because archiving works for
 * one and must fail for the other.
 */
#include "view/engine/support/CCArray.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/KeyedCoder.h"
#include "platform/foundation/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Plain element told apart by its id, with two fields that record selector calls. It does not
// implement Coding, which the archive case relies on: an array holding one of these cannot be
// written.
class Item : public platform::Object {
public:
    explicit Item(int id = 0)
        : id(id)
    {
    }
    void touch() { ++touched; }
    void touchWith(platform::Object* other) { touchedWith = other; }
    int id;
    int touched = 0;
    // Not a reference, so handing an array to its own elements creates no ownership cycle.
    platform::Object* touchedWith = nullptr;
};

// An element that goes into keyed archives by its id.
class CodedItem : public platform::Object, public platform::Coding {
    QV_DECLARE_CLASS(CodedItem)
public:
    int id = 0;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override { coder.encodeValue_forKey(id, "id"); }
    bool initWithCoder(platform::KeyedUnarchiver& decoder) override
    {
        // Must use the same key as encodeWithCoder, or the id is lost in the round trip.
        id = decoder.decodeValueForKey("id").intValue();
        return true;
    }
};

QV_DEFINE_CLASS(CodedItem, platform::Object, builder)
{
}

// Ids run from 0 to n - 1, so an element's id equals its starting index. The returned vector holds
// one reference on each element, which counts towards retainCount while the vector lives.
std::vector<Ref<Item>> items(int n)
{
    std::vector<Ref<Item>> made;
    for (int i = 0; i < n; ++i)
        made.push_back(makeRef<Item>(i));
    return made;
}

// The ids in array order, e.g. "0 3 2".
std::string order(const CCArray& array)
{
    std::string text;
    // The cast is unchecked, so this helper may be given only arrays made of Item. A CodedItem has
    // a different layout and would be misread.
    for (platform::Object* object : array)
        text += (text.empty() ? "" : " ") + std::to_string(static_cast<Item*>(object)->id);
    return text;
}

// Adds one element at a time to a default array, so growth happens on the way: three elements take
// the capacity from 2 to 4. The array keeps its own references, so a temporary vector may be
// passed in.
Ref<CCArray> arrayOf(const std::vector<Ref<Item>>& elements)
{
    Ref<CCArray> array = CCArray::array();
    for (const Ref<Item>& item : elements)
        array->addObject(item.get());
    return array;
}

} // namespace

TEST(Engine_CCArray, CapacityStartsAtTwoNeverZeroAndDoublesOncePerBatch)
{
    EXPECT_EQ(CCArray::array()->capacity(), 2u);
    // A request for no slots still yields one, because a capacity of zero could never grow by
    // doubling.
    EXPECT_EQ(CCArray::arrayWithCapacity(0)->capacity(), 1u);

    // Holds five elements: four fill the array exactly and the fifth forces it to grow.
    auto four = items(5);
    Ref<CCArray> full = CCArray::arrayWithCapacity(4);
    for (int i = 0; i < 4; ++i)
        full->addObject(four[i].get());
    EXPECT_EQ(full->capacity(), 4u);
    full->addObject(four[4].get());
    EXPECT_EQ(full->capacity(), 8u);

    Ref<CCArray> nine = arrayOf(items(9));
    Ref<CCArray> batch = CCArray::array();
    batch->addObjectsFromArray(*nine);
    // Nine elements do not fit 2, 4 or 8, so the capacity settles at 16.
    EXPECT_EQ(batch->capacity(), 16u);
    EXPECT_EQ(order(*batch), "0 1 2 3 4 5 6 7 8");
}

TEST(Engine_CCArray, ShrinkingKeepsAtLeastOneSlot)
{
    Ref<CCArray> single = CCArray::arrayWithCapacity(1);
    single->reduceMemoryFootprint();
    EXPECT_EQ(single->capacity(), 1u);
    Ref<CCArray> eight = CCArray::arrayWithCapacity(8);
    eight->reduceMemoryFootprint();
    // An empty array shrinks to one slot, not to zero.
    EXPECT_EQ(eight->capacity(), 1u);
    Ref<CCArray> three = arrayOf(items(3));
    three->reduceMemoryFootprint();
    // Three elements had grown the storage to 4, and shrinking trims it to the exact count.
    EXPECT_EQ(three->capacity(), 3u);
}

TEST(Engine_CCArray, ElementsHoldOneReferenceEachWhileStored)
{
    Ref<Item> item = makeRef<Item>();
    // Watches the object without keeping it alive, so the counts below come from the local
    // reference and the arrays.
    Weak<Item> watched = item;
    {
        Ref<CCArray> array = CCArray::array();
        array->addObject(item.get());
        array->addObject(item.get());
        // One from the local variable and two from the array, since storing an object twice
        // retains it twice.
        EXPECT_EQ(item->retainCount(), 3u);
        array->removeObject(item.get());
        // One occurrence was removed, so one reference was released.
        EXPECT_EQ(item->retainCount(), 2u);
        Ref<CCArray> copy = array->copy();
        // The copy shares the element instead of cloning it, and retains it for itself.
        EXPECT_EQ(item->retainCount(), 3u);
    }
    // Both arrays have gone with the block and given back what they held.
    EXPECT_EQ(item->retainCount(), 1u);
    item = nullptr;
    EXPECT_TRUE(watched.expired());
}

TEST(Engine_CCArray, RemovalKeepsOrderExceptFastRemoval)
{
    auto made = items(4);
    // One edit and the order it must leave. The lambdas become plain function pointers and so
    // cannot capture; anything they need arrives through the two parameters.
    struct Case {
        const char* name;
        void (*remove)(CCArray&, const std::vector<Ref<Item>>&);
        const char* expected;
    };
    // Each edit starts from "0 1 2 3". Plain removal shifts the tail down, while fast removal
    // moves the last element into the gap: taking out index 1 gives "0 3 2", and taking out id 0
    // gives "3 1 2".
    const Case cases[] = {
        { "removeObjectAtIndex", [](CCArray& a, auto&) { a.removeObjectAtIndex(1); }, "0 2 3" },
        { "fastRemoveObjectAtIndex", [](CCArray& a, auto&) { a.fastRemoveObjectAtIndex(1); }, "0 3 2" },
        { "fastRemoveObject", [](CCArray& a, auto& m) { a.fastRemoveObject(m[0].get()); }, "3 1 2" },
        { "removeObject absent", [](CCArray& a, auto&) { a.removeObject(makeRef<Item>(9).get()); }, "0 1 2 3" },
        { "removeLastObject", [](CCArray& a, auto&) { a.removeLastObject(); }, "0 1 2" },
        { "removeObjectsInArray",
            [](CCArray& a, auto& m) {
                // Listed in the opposite order to the array, to show that the order of the
                // elements to remove does not matter.
                Ref<CCArray> minus = arrayOf({ m[3], m[1] });
                a.removeObjectsInArray(*minus);
            },
            "0 2" },
        { "insertObject_atIndex", [](CCArray& a, auto& m) { a.insertObject_atIndex(m[3].get(), 1); }, "0 3 1 2 3" },
        { "reverseObjects", [](CCArray& a, auto&) { a.reverseObjects(); }, "3 2 1 0" },
        { "exchangeObjectAtIndex", [](CCArray& a, auto&) { a.exchangeObjectAtIndex_withObjectAtIndex(0, 3); },
            "3 1 2 0" },
    };
    for (const Case& c : cases) {
        // A fresh array per case, so one edit cannot influence the next.
        Ref<CCArray> array = arrayOf(made);
        c.remove(*array, made);
        EXPECT_EQ(order(*array), c.expected) << c.name;
    }
}

TEST(Engine_CCArray, RepeatedObjectIsFoundAndRemovedByFirstOccurrence)
{
    auto made = items(5);
    Ref<CCArray> array = arrayOf({ made[0], made[1], made[2], made[1], made[3] });
    EXPECT_EQ(array->indexOfObject(made[1].get()), 1u);
    // Uses the first occurrence of each object: id 1 at index 1 trades places with id 3 at index
    // 4, and the second id 1 at index 3 stays where it is.
    array->exchangeObject_withObject(made[1].get(), made[3].get());
    EXPECT_EQ(order(*array), "0 3 2 1 1");
    array->removeObject(made[1].get());
    EXPECT_EQ(order(*array), "0 3 2 1");
    array->exchangeObject_withObject(made[0].get(), made[4].get()); // one absent: nothing
    EXPECT_EQ(order(*array), "0 3 2 1");

    // The not-found answer is a large positive index, so callers must compare against it before
    // using the result.
    EXPECT_EQ(array->indexOfObject(made[4].get()), 0x7FFFFFFFu);
    EXPECT_FALSE(array->containsObject(made[4].get()));
}

TEST(Engine_CCArray, ReversingFiveSwapsTheOuterPairsAndKeepsTheMiddle)
{
    // The odd count leaves a middle element; the table of edits above covers the even one.
    Ref<CCArray> array = arrayOf(items(5));
    array->reverseObjects();
    EXPECT_EQ(order(*array), "4 3 2 1 0");
}

TEST(Engine_CCArray, RandomObjectStaysInsideTheArray)
{
    // An empty array has nothing to pick from and answers null.
    EXPECT_EQ(CCArray::array()->randomObject(), nullptr);
    auto made = items(3);
    Ref<CCArray> array = arrayOf(made);
    // A fixed seed makes the draws repeatable.
    platform::Random::seed(7);
    std::vector<int> seen(3);
    for (int i = 0; i < 3000; ++i) {
        auto* picked = static_cast<Item*>(array->randomObject());
        ASSERT_NE(picked, nullptr);
        ++seen[picked->id];
    }
    // 3000 draws over three elements average 1000 each, so 800 tolerates chance but catches an
    // element that is seldom picked, such as the last one.
    for (int count : seen)
        EXPECT_GT(count, 800);
}

TEST(Engine_CCArray, PerformSelectorReachesEveryElement)
{
    auto made = items(3);
    Ref<CCArray> array = arrayOf(made);
    array->makeObjectsPerformSelector(CC_SELECTOR(Item::touch));
    array->makeObjectsPerformSelector_withObject(CC_SELECTOR(Item::touchWith), array.get());
    for (const Ref<Item>& item : made) {
        EXPECT_EQ(item->touched, 1);
        EXPECT_EQ(item->touchedWith, array.get());
    }
}

TEST(Engine_CCArray, MisuseIsAnAssertion)
{
    auto made = items(2);
    Ref<CCArray> array = arrayOf(made);
    // With two elements the valid indexes are 0 and 1, so an index equal to the count is already
    // refused.
    EXPECT_THROW(array->objectAtIndex(2), platform::AssertionFailedException);
    EXPECT_THROW(array->insertObject_atIndex(made[0].get(), 3), platform::AssertionFailedException);
    EXPECT_THROW(array->exchangeObjectAtIndex_withObjectAtIndex(0, 2), platform::AssertionFailedException);
    array->removeAllObjects();
    // Clearing drops the elements but keeps the storage.
    EXPECT_EQ(array->capacity(), 2u);
    EXPECT_THROW(array->removeLastObject(), platform::AssertionFailedException);
}

TEST(Engine_CCArray, DescriptionListsElementsInOrder)
{
    Ref<CCArray> array = arrayOf(items(2));
    std::string text = array->description();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind("<CCArray = ", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 1), ")");
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 2);
}

// Through a keyed archive: the elements in order under "nsarray", an element stored
// twice still one object, an array inside the array an array again, capacity the count.
TEST(Engine_CCArray, KeyedArchiveRoundTrip)
{
    auto x = makeRef<CodedItem>();
    auto y = makeRef<CodedItem>();
    x->id = 1;
    y->id = 2;
    // Shares y with the outer array, so the reading side can prove that identity holds across
    // nesting.
    Ref<CCArray> inner = CCArray::array();
    inner->addObject(y.get());
    // Far more room than four elements need, so the capacity of 4 read back later shows that the
    // reserve is not archived.
    Ref<CCArray> array = CCArray::arrayWithCapacity(16);
    for (platform::Object* element :
        std::initializer_list<platform::Object*> { x.get(), y.get(), x.get(), inner.get() })
        array->addObject(element);

    auto bytes = platform::KeyedArchiver::archivedDataWithRootObject(*array);
    ASSERT_TRUE(bytes) << bytes.error().description();
    // Opens the archive as a plain property list to check its layout: the root entry under "$top"
    // is an index into "$objects".
    const platform::Value archive = *platform::valueFromBinaryPropertyList(*bytes);
    const platform::Value& record = archive["$objects"][archive["$top"]["root"].unsignedLongLongValue()];
    EXPECT_EQ(record["$class"].stringValue(), "CCArray");
    EXPECT_EQ(record["$arrays"]["nsarray"].size(), 4u);

    auto read = platform::KeyedUnarchiver::unarchiveObjectWithData(*bytes);
    ASSERT_TRUE(read) << read.error().description();
    auto copy = dynamicRefCast<CCArray>(*read);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->count(), 4u);
    EXPECT_EQ(copy->capacity(), 4u);
    auto* copyX = dynamic_cast<CodedItem*>(copy->objectAtIndex(0));
    auto* copyY = dynamic_cast<CodedItem*>(copy->objectAtIndex(1));
    ASSERT_TRUE(copyX && copyY);
    EXPECT_EQ(copyX->id, 1);
    EXPECT_EQ(copyY->id, 2);
    // Pointer equality, not equal ids: the element stored twice was read back as one object.
    EXPECT_EQ(copy->objectAtIndex(2), copyX);
    EXPECT_EQ(copy->indexOfObject(copyY), 1u);
    auto* copyInner = dynamic_cast<CCArray*>(copy->objectAtIndex(3));
    ASSERT_TRUE(copyInner);
    ASSERT_EQ(copyInner->count(), 1u);
    EXPECT_EQ(copyInner->objectAtIndex(0), copyY);

    // Elements that do not archive fail the writing; an archive without the array fails the reading.
    array->addObject(makeRef<Item>(3).get());
    EXPECT_FALSE(platform::KeyedArchiver::archivedDataWithRootObject(*array));
    platform::Value withoutArray = archive;
    platform::Value objects = archive["$objects"];
    // Replaces the root record with one that has only its class, leaving the rest of the archive
    // valid, so the missing element list is what makes reading fail.
    objects.mutableArrayItems()[archive["$top"]["root"].unsignedLongLongValue()]
        = platform::Value::dictionary({ { "$class", "CCArray" } });
    withoutArray.set("$objects", objects);
    EXPECT_FALSE(
        platform::KeyedUnarchiver::unarchiveObjectWithData(*platform::binaryPropertyListFromValue(withoutArray)));
}
