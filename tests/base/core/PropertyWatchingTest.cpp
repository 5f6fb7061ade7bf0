/*
 * Checks that watched objects report reads and writes of their properties to their own hooks and
 * to added watchers. Small model classes register their properties by name, and the tests then
 * write through key-value calls, which pass through whatever wrappers watching has installed.
 * Watcher objects record each selector they hear, plus a value or size read at that moment, so the
 * assertions can tell a call made before the change from one made after it. Watch options belong
 * to a class and only grow, so the model classes are kept apart by the kind of watching they
 * receive, and the steps of the array test must stay in order.
 */
#include "base/core/LYWatchedArray.h"
#include "base/core/LYWatchedClassDescriptor.h"
#include "base/core/NSObjectPropertyWatching.h"

#include <gtest/gtest.h>

namespace {

// A model with one integer and one array property, and hooks that log what its own class hears.
class WatchedHut : public platform::Object, public LYPropertyWatchingHooks {
    QV_DECLARE_CLASS(WatchedHut)
public:
    int32_t level() const { return m_level; }
    // Stores the value and logs nothing, so any entry in hookLog has to come from a wrapper placed
    // around this setter.
    void setLevel(int32_t level) { m_level = level; }
    const std::vector<std::string>& tenants() const { return m_tenants; }
    void setTenants(std::vector<std::string> tenants) { m_tenants = std::move(tenants); }
    uint16_t flags() const { return m_flags; } // 'S': no wrapper exists for it
    void setFlags(uint16_t flags) { m_flags = flags; }

    // Appends rather than overwrites, so the log shows the order and the number of calls as well
    // as the selectors.
    void willChangeWithSelector(const std::string& selector) override { hookLog += "will:" + selector + " "; }
    void didChangeWithSelector(const std::string& selector) override { hookLog += "did:" + selector + " "; }
    std::string hookLog;

private:
    int32_t m_level = 0;
    std::vector<std::string> m_tenants;
    uint16_t m_flags = 0;
};

// The names given here are the keys that the tests pass to setValue_forKey and look up with
// propertyNamed. The selectors heard later are those of the setters, so "level" is reported as
// "setLevel:".
QV_DEFINE_CLASS(WatchedHut, platform::Object, builder)
{
    builder.property("level", &WatchedHut::level, &WatchedHut::setLevel);
    builder.property("tenants", &WatchedHut::tenants, &WatchedHut::setTenants);
    builder.property("flags", &WatchedHut::flags, &WatchedHut::setFlags);
}

// A second class, only ever watched through addPropertyWatcher.
class WatchedShed : public platform::Object {
    // The removal test expects a shed to return to its own class once its last watcher goes. That
    // holds because no test asks for read or write wrapping on this class.
    QV_DECLARE_CLASS(WatchedShed)
public:
    int32_t size() const { return m_size; }
    void setSize(int32_t size) { m_size = size; }

private:
    int32_t m_size = 0;
};

QV_DEFINE_CLASS(WatchedShed, platform::Object, builder)
{
    builder.property("size", &WatchedShed::size, &WatchedShed::setSize);
}

// A third class, for the growth of options from a first, narrow watch.
class WatchedBarn : public platform::Object {
    QV_DECLARE_CLASS(WatchedBarn)
public:
    int32_t hay() const { return m_hay; }
    void setHay(int32_t hay) { m_hay = hay; }

private:
    int32_t m_hay = 0;
};

QV_DEFINE_CLASS(WatchedBarn, platform::Object, builder)
{
    builder.property("hay", &WatchedBarn::hay, &WatchedBarn::setHay);
}

// Records change selectors in the order heard. It can also be attached to objects that aren't
// huts, and then only the list grows.
struct Watcher final : platform::Object, LYPropertyWatcher {
    std::vector<std::string> heard;
    // Starts at -1, which differs from a hut's initial level of 0, so "never told" can't be
    // mistaken for "told while the level was 0".
    int32_t levelWhenTold = -1;
    void object_didChangeWithSelector(platform::Object& object, const std::string& selector) override
    {
        heard.push_back(selector);
        if (auto* hut = dynamic_cast<WatchedHut*>(&object))
            levelWhenTold = hut->level();
    }
};

// Searches by name and returns null when the class has no such property. The pointer is borrowed
// from the descriptor, so it must not be used after the descriptor is gone.
const LYWatchedPropertyDescriptor* propertyNamed(const LYWatchedClassDescriptor& descriptor, const std::string& name)
{
    for (const Ref<LYWatchedPropertyDescriptor>& property : descriptor.properties()) {
        if (property->name() == name)
            return property.get();
    }
    return nullptr;
}

TEST(Core_PropertyWatching, WatchingInstallsWrappersByTypeAndTheCollectionCaseByDeclaredClass)
{
    Ref<WatchedHut> hut = makeRef<WatchedHut>();
    NSObject::beginPropertyWatching(*hut);
    ASSERT_TRUE(NSObject::isWatchedObject(*hut));
    EXPECT_EQ(NSObject::objectClass(*hut).name(), "_LY_WatchedHut_watching");
    LYWatchedClassDescriptor* descriptor = NSObject::watchedClassDescriptor(*hut);
    ASSERT_NE(descriptor, nullptr);

    const LYWatchedPropertyDescriptor* level = propertyNamed(*descriptor, "level");
    const LYWatchedPropertyDescriptor* tenants = propertyNamed(*descriptor, "tenants");
    const LYWatchedPropertyDescriptor* flags = propertyNamed(*descriptor, "flags");
    // Stops the test here if a lookup failed, because the lines below dereference all three
    // pointers.
    ASSERT_TRUE(level && tenants && flags);
    EXPECT_EQ(level->getterOverride(), "_readWatched_int32_tProperty");
    EXPECT_EQ(level->setterOverride(), "_writeWatched_int32_tProperty:");
    EXPECT_TRUE(tenants->isCollection());
    EXPECT_EQ(tenants->setterOverride(), "writeCollectionProperty:");
    EXPECT_EQ(flags->setterOverride(), ""); // left unwatched

    // The wrappers call the object's own hooks around the class's setter.
    ASSERT_TRUE(NSObject::setValue_forKey(*hut, 3, "level"));
    // This write succeeds but leaves hookLog as it was: the expected log holds only the pair from
    // setLevel:, since flags has no wrapper.
    ASSERT_TRUE(NSObject::setValue_forKey(*hut, 7, "flags"));
    EXPECT_EQ(hut->hookLog, "will:setLevel: did:setLevel: ");
    EXPECT_EQ(hut->level(), 3);
    // Watching applies to the one object, not to its class: a new hut is unwatched even though
    // this class already has a descriptor.
    EXPECT_FALSE(NSObject::isWatchedObject(*makeRef<WatchedHut>()));
}

TEST(Core_PropertyWatching, WatchedIntegerAndArrayPropertiesTellTheWatcherOncePerChangeAfterTheChange)
{
    Ref<WatchedHut> hut = makeRef<WatchedHut>();
    Ref<Watcher> watcher = makeRef<Watcher>();
    // Change notification has to be asked for alongside the wrapping, since it is what reports to
    // added watchers. The previous test had wrapping alone and showed only the object's own hooks.
    NSObject::beginPropertyWatchingWithOptions(
        *hut, LYWatchReadWrapping | LYWatchWriteWrapping | LYWatchChangeNotification);
    NSObject::addPropertyWatcher(*hut, *watcher);

    NSObject::setValue_forKey(*hut, 4, "level");
    NSObject::setValue_forKey(*hut, platform::Value::array({ "Bun", "Pip" }), "tenants");
    NSObject::setValue_forKey(*hut, 5, "level");
    // Three writes give three entries. The second write to level is listed again, so entries are
    // kept per change and not merged per property.
    EXPECT_EQ(watcher->heard, (std::vector<std::string> { "setLevel:", "setTenants:", "setLevel:" }));
    // levelWhenTold goes 4, 4, 5 over the three writes. A call made before the setter ran would
    // have left 4 here.
    EXPECT_EQ(watcher->levelWhenTold, 5); // told after the new value is set
    EXPECT_EQ(hut->tenants(), (std::vector<std::string> { "Bun", "Pip" }));
    // Reads tell nobody without read notification.
    EXPECT_EQ(NSObject::valueForKey(*hut, "level"), platform::Value(5));
    EXPECT_EQ(watcher->heard.size(), 3u);
}

TEST(Core_PropertyWatching, AWatcherAddedTwiceMustBeRemovedTwiceBeforeTheObjectLeavesWatching)
{
    Ref<WatchedShed> shed = makeRef<WatchedShed>();
    Ref<Watcher> watcher = makeRef<Watcher>();
    // No watching was begun beforehand, so adding the first watcher is what turns the shed into a
    // watched object.
    NSObject::addPropertyWatcher(*shed, *watcher);
    NSObject::addPropertyWatcher(*shed, *watcher);
    EXPECT_EQ(NSObject::propertyChangeWatchers(*shed)->size(), 2u);

    NSObject::removePropertyWatcher(*shed, *watcher);
    EXPECT_TRUE(NSObject::isWatchedObject(*shed));
    EXPECT_EQ(NSObject::propertyChangeWatchers(*shed)->size(), 1u);

    NSObject::removePropertyWatcher(*shed, *watcher);
    // When the last entry goes, the result is an empty optional and not an empty list, so callers
    // must test it before using it.
    EXPECT_FALSE(NSObject::propertyChangeWatchers(*shed).has_value());
    EXPECT_FALSE(NSObject::isWatchedObject(*shed)); // no wrapping: back to its own class
    EXPECT_EQ(NSObject::objectClass(*shed).name(), "WatchedShed");
}

// The shed dies with its watcher still added, and nothing removes the watcher by hand. State kept
// under the old address would show up on a later object placed there.
TEST(Core_PropertyWatching, AGoneWatchedObjectLeavesNoStateForTheNextObjectAtItsAddress)
{
    Ref<Watcher> watcher = makeRef<Watcher>();
    const platform::Object* address = nullptr;
    {
        Ref<WatchedShed> shed = makeRef<WatchedShed>();
        // Kept only for comparison in the failure message. It is never dereferenced, as the object
        // is gone by then.
        address = shed.get();
        NSObject::addPropertyWatcher(*shed, *watcher);
    }
    // Whatever the allocator hands out next, an unwatched object is never taken for a watched one.
    for (int i = 0; i < 8; ++i) {
        // Each object is released at the end of its turn, which gives the allocator repeated
        // chances to reuse the first address. The checks hold whether or not it does.
        Ref<WatchedShed> next = makeRef<WatchedShed>();
        EXPECT_FALSE(NSObject::isWatchedObject(*next)) << (next.get() == address ? "same address" : "");
        EXPECT_FALSE(NSObject::propertyChangeWatchers(*next).has_value());
    }
}

TEST(Core_PropertyWatching, OptionsOnlyGrowAndTheNotifyingVariantStandsOnTheWatchingOne)
{
    Ref<WatchedBarn> barn = makeRef<WatchedBarn>();
    NSObject::beginPropertyWatchingWithOptions(*barn, LYWatchWriteWrapping);
    LYWatchedClassDescriptor* descriptor = NSObject::watchedClassDescriptor(*barn);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(propertyNamed(*descriptor, "hay")->getterOverride(), ""); // no read wrapping asked yet
    // The second call names neither the write option nor the earlier watch, yet it adds to them.
    // The descriptor pointer fetched before the call sees the result, as the same descriptor is
    // extended in place.
    NSObject::beginPropertyWatchingWithOptions(*barn, LYWatchReadWrapping | LYWatchChangeNotification);
    EXPECT_EQ(propertyNamed(*descriptor, "hay")->getterOverride(), "_readWatched_int32_tProperty");
    EXPECT_EQ(descriptor->options() & LYWatchWriteWrapping, uint32_t(LYWatchWriteWrapping));
    ASSERT_NE(descriptor->notifyingSubclass(), nullptr);
    // Since the notifying class derives from the watching one, a notified write still runs the
    // wrappers of the layer beneath.
    EXPECT_EQ(descriptor->notifyingSubclass()->superclass(), descriptor->watchingSubclass());
    EXPECT_EQ(NSObject::objectClass(*barn).name(), "_LY_WatchedBarn_notifying");
}

// What a watcher of an array hears, with the array's size at that moment.
struct ArrayWatcher final : platform::Object, LYPropertyWatcher {
    std::vector<std::string> heard;
    void object_willReadWithSelector(platform::Object& object, const std::string& selector) override
    {
        // Takes the size from items(), which isn't reported as a read. Using count() would be a
        // watched read inside the handling of another read.
        heard.push_back("read " + selector + " " + std::to_string(sizeOf(object)));
    }
    void object_didChangeWithSelector(platform::Object& object, const std::string& selector) override
    {
        heard.push_back("change " + selector + " " + std::to_string(sizeOf(object)));
    }
    static size_t sizeOf(platform::Object& object)
    {
        auto* array = dynamic_cast<LYWatchedArray*>(&object);
        return array ? array->items().size() : 0;
    }
};

// True when the watcher is among those added to the object. An object with no watchers gives an
// empty optional, which counts as false.
bool watches(platform::Object& object, platform::Object& watcher)
{
    std::optional<std::vector<Ref<platform::Object>>> watchers = NSObject::propertyChangeWatchers(object);
    return watchers && std::find(watchers->begin(), watchers->end(), Ref<platform::Object>(watcher)) != watchers->end();
}

// One test, in order: the array class's options only grow.
TEST(Core_PropertyWatching, AnArrayTellsItsWatchersOfItsReadsAndOfTheFiveMutations)
{
    // A watcher added to an array that nobody watched: change notification, the delegating
    // mutations; no read is wrapped yet.
    auto hutWatcher = makeRef<ArrayWatcher>();
    auto tenants = makeRef<LYWatchedArray>();
    NSObject::addPropertyWatcher(*tenants, *hutWatcher);
    auto pip = makeRef<WatchedShed>();
    auto mo = makeRef<WatchedShed>();
    // This read is missing from the expected list below, which shows that change notification
    // alone doesn't report reads.
    EXPECT_EQ(tenants->count(), 0u);
    tenants->addObject(platform::Value(Ref<platform::Object>(pip)));
    EXPECT_TRUE(watches(*pip, *hutWatcher)) << "an added element gains the array's watcher";
    // Inserting at 0 moves pip to index 1, so the replacement on the next line hits pip and not
    // the string.
    tenants->insertObject_atIndex(platform::Value("sign"), 0);
    tenants->replaceObjectAtIndex_withObject(1, platform::Value(Ref<platform::Object>(mo)));
    EXPECT_FALSE(watches(*pip, *hutWatcher)) << "a replaced element loses it";
    EXPECT_TRUE(watches(*mo, *hutWatcher));
    tenants->removeLastObject();
    EXPECT_FALSE(watches(*mo, *hutWatcher)) << "a removed element loses it";
    tenants->removeObjectAtIndex(0);
    // Each size is the one after the mutation: 1 after the add, 2 after the insert, 2 after the
    // replacement, then 1 and 0 after the removals.
    EXPECT_EQ(hutWatcher->heard,
        (std::vector<std::string> { "change addObject: 1", "change insertObject:atIndex: 2",
            "change replaceObjectAtIndex:withObject: 2", "change removeLastObject 1",
            "change removeObjectAtIndex: 0" }));

    // Watching with read and write wrapping: reads are told before they happen, mutations
    // after, and the elements are left alone.
    auto bookWatcher = makeRef<ArrayWatcher>();
    auto book = makeRef<LYWatchedArray>(platform::Value::array({ platform::Value("a") }));
    NSObject::beginPropertyWatching(*book);
    NSObject::addPropertyWatcher(*book, *bookWatcher);
    EXPECT_EQ(book->count(), 1u);
    EXPECT_EQ(book->objectAtIndex(0).stringValue(), "a");
    // pip lost its earlier watcher when it was replaced above, so a watcher found on it now could
    // only have come from this array.
    book->addObject(platform::Value(Ref<platform::Object>(pip)));
    EXPECT_FALSE(watches(*pip, *bookWatcher));
    EXPECT_EQ(bookWatcher->heard,
        (std::vector<std::string> { "read count 1", "read objectAtIndex: 1", "change addObject: 2" }));

    NSObject::removePropertyWatcher(*book, *bookWatcher);
    NSObject::removePropertyWatcher(*tenants, *hutWatcher);
    // A change made after removal must add nothing, so the list stays at the three entries checked
    // above.
    book->addObject(platform::Value("b"));
    EXPECT_EQ(bookWatcher->heard.size(), 3u);
}

} // namespace
