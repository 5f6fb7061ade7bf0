/*
 * Records outside the objects which variant class each one has and who watches it, and routes
 * accessor calls to hooks and watchers. Two process-wide tables are shared: object address to
 * variant, and variant to per-object watcher bags. A first watcher switches an unwatched object to
 * a variant; property access then resolves through that class, whose accessors call back into the
 * LYPropertyWatching functions. Because bagOf looks only under the current variant, a bag has to
 * be moved or dropped while the old variant is still recorded.
 */
#include "base/core/NSObjectPropertyWatching.h"

#include "base/core/LYWatchedClassDescriptor.h"

#include <map>

namespace {

// An object's switched class. The entry keeps a weak reference so that a later object
// at the same address is never taken for a watched one.
struct VariantEntry {
    Weak<platform::Object> object;
    const platform::Class* variant = nullptr;
};

// One bag of watchers (not owned), in the order they were added.
struct WatcherBag {
    Weak<platform::Object> object;
    std::vector<Weak<platform::Object>> watchers;
};

// The key is a bare address and proves nothing about identity, so lookups go through
// currentVariant, which checks the weak reference.
std::map<const platform::Object*, VariantEntry>& variants()
{
    static std::map<const platform::Object*, VariantEntry> table;
    return table;
}

// Each variant class's watcher map: watched object to its bag.
std::map<const platform::Class*, std::map<const platform::Object*, WatcherBag>>& watcherMaps()
{
    static std::map<const platform::Class*, std::map<const platform::Object*, WatcherBag>> maps;
    return maps;
}

// An entry whose weak reference no longer leads to this object is erased on the way. Even this
// lookup can therefore change the table, so hold no iterator into variants() across a call.
const platform::Class* currentVariant(const platform::Object& object)
{
    auto found = variants().find(&object);
    if (found == variants().end())
        return nullptr;
    if (found->second.object.lock().get() != &object) {
        variants().erase(found);
        return nullptr;
    }
    return found->second.variant;
}

// The pointer leads into the map and stays valid until this object's entry is erased, for example
// by dropBag. Adding bags for other objects does not move it, as std::map nodes stay in place.
WatcherBag* bagOf(const platform::Object& object)
{
    const platform::Class* variant = currentVariant(object);
    if (!variant)
        return nullptr;
    auto map = watcherMaps().find(variant);
    if (map == watcherMaps().end())
        return nullptr;
    auto bag = map->second.find(&object);
    if (bag == map->second.end())
        return nullptr;
    if (bag->second.object.lock().get() != &object) {
        map->second.erase(bag);
        return nullptr;
    }
    return &bag->second;
}

// Finds the map through the recorded variant, so it has to run before setObjectVariant changes or
// clears that; otherwise the bag stays behind under the old class.
void dropBag(const platform::Object& object)
{
    const platform::Class* variant = currentVariant(object);
    auto map = watcherMaps().find(variant);
    if (map == watcherMaps().end())
        return;
    map->second.erase(&object);
    if (map->second.empty())
        watcherMaps().erase(map); // the map is freed with its last entry
}

// Null when the object's class does not derive from LYPropertyWatchingHooks, and callers then skip
// the hook. The const_cast is needed because the hook methods are not const.
LYPropertyWatchingHooks* hooksOf(const platform::Object& object)
{
    return dynamic_cast<LYPropertyWatchingHooks*>(const_cast<platform::Object*>(&object));
}

// The live watchers of the object, copied before the first is told.
std::vector<Ref<platform::Object>> watchersSnapshot(const platform::Object& object)
{
    // Strong references keep the watchers alive while they are told, and the copy lets a callback
    // add or remove watchers without disturbing the caller's loop.
    std::vector<Ref<platform::Object>> live;
    if (WatcherBag* bag = bagOf(object)) {
        for (const Weak<platform::Object>& watcher : bag->watchers) {
            if (Ref<platform::Object> alive = watcher.lock())
                live.push_back(std::move(alive));
        }
    }
    return live;
}

// Tests the variant as well as the option bit, so an object in the plain watching variant gives
// false. With descriptor options of 0x80, a notifying variant answers true for
// LYWatchChangeNotification (0x80) and false for LYWatchReadNotification (0x40).
bool notifies(const platform::Object& object, uint32_t option)
{
    const platform::Class* variant = currentVariant(object);
    if (!variant)
        return false;
    LYWatchedClassDescriptor* descriptor = LYWatchedClassDescriptor::lookupWatchedClassDescriptorForClass(*variant);
    return descriptor && descriptor->isNotifyingVariant(*variant) && (descriptor->options() & option);
}

} // namespace

namespace LYPropertyWatching {

// Watchers hear first and the object's own hook last. The hook does not depend on notifies(), so
// it runs for an object that has no watchers as well.
void callWillRead(const platform::Object& object, const std::string& selector)
{
    if (notifies(object, LYWatchReadNotification)) {
        for (const Ref<platform::Object>& watcher : watchersSnapshot(object)) {
            if (auto* listener = dynamic_cast<LYPropertyWatcher*>(watcher.get()))
                listener->object_willReadWithSelector(const_cast<platform::Object&>(object), selector);
        }
    }
    if (LYPropertyWatchingHooks* hooks = hooksOf(object))
        hooks->willReadWithSelector(selector);
}

// LYPropertyWatcher has no callback for the end of a read, so this reaches the object's own hook
// alone.
void callDidRead(const platform::Object& object, const std::string& selector)
{
    if (LYPropertyWatchingHooks* hooks = hooksOf(object))
        hooks->didReadWithSelector(selector);
}

void callWillChange(platform::Object& object, const std::string& selector)
{
    if (LYPropertyWatchingHooks* hooks = hooksOf(object))
        hooks->willChangeWithSelector(selector);
}

// Same order as callWillRead: the watchers, then the object's hook.
void callDidChange(platform::Object& object, const std::string& selector)
{
    if (notifies(object, LYWatchChangeNotification)) {
        for (const Ref<platform::Object>& watcher : watchersSnapshot(object)) {
            if (auto* listener = dynamic_cast<LYPropertyWatcher*>(watcher.get()))
                listener->object_didChangeWithSelector(object, selector);
        }
    }
    if (LYPropertyWatchingHooks* hooks = hooksOf(object))
        hooks->didChangeWithSelector(selector);
}

// Removing comes before adding. An object on both sides loses one registration and gains one, so
// its count is unchanged, but the watcher moves to the end of its bag.
void moveWatching(platform::Object& watcher, const platform::Value& oldValue, const platform::Value& newValue)
{
    if (oldValue.isArray())
        NSArray::removeContainedPropertyWatcher(oldValue, watcher);
    else if (const Ref<platform::Object>& old = oldValue.objectValue())
        NSObject::removePropertyWatcher(*old, watcher);
    if (newValue.isArray())
        NSArray::addContainedPropertyWatcher(newValue, watcher);
    else if (const Ref<platform::Object>& value = newValue.objectValue())
        NSObject::addPropertyWatcher(*value, watcher);
}

void callArrayRead(const platform::Object& array, const std::string& selector)
{
    // The reads are wrapped in the watching variant (read or write wrapping asked for), which
    // a notifying variant stands on when there is one.
    const platform::Class* variant = currentVariant(array);
    LYWatchedClassDescriptor* descriptor
        = variant ? LYWatchedClassDescriptor::lookupWatchedClassDescriptorForClass(*variant) : nullptr;
    // The test is for a watching subclass and not for LYWatchReadNotification, so watchers of an
    // array hear reads without having asked for that option.
    if (!descriptor || !descriptor->watchingSubclass())
        return;
    for (const Ref<platform::Object>& watcher : watchersSnapshot(array)) {
        if (auto* listener = dynamic_cast<LYPropertyWatcher*>(watcher.get()))
            listener->object_willReadWithSelector(const_cast<platform::Object&>(array), selector);
    }
}

void callArrayChange(
    platform::Object& array, const std::string& selector, const platform::Value& added, const platform::Value& removed)
{
    const platform::Class* variant = currentVariant(array);
    if (!variant)
        return;
    // Settled before any watcher is told, so a callback that switches the array's variant does not
    // change how the rest of this call proceeds.
    const bool delegating = notifies(array, LYWatchChangeNotification);
    for (const Ref<platform::Object>& watcher : watchersSnapshot(array)) {
        if (auto* listener = dynamic_cast<LYPropertyWatcher*>(watcher.get()))
            listener->object_didChangeWithSelector(array, selector);
        if (delegating)
            moveWatching(*watcher, removed, added);
    }
    if (!delegating)
        return;
    // Watchers registered while the array was in its watching variant.
    LYWatchedClassDescriptor* descriptor = LYWatchedClassDescriptor::lookupWatchedClassDescriptorForClass(*variant);
    const platform::Class* watching = descriptor ? descriptor->watchingSubclass() : nullptr;
    // bagOf cannot serve here, since it searches only under the current variant; this looks under
    // the watching subclass directly.
    auto map = watching ? watcherMaps().find(watching) : watcherMaps().end();
    if (map == watcherMaps().end())
        return;
    auto bag = map->second.find(&array);
    if (bag == map->second.end() || bag->second.object.lock().get() != &array)
        return;
    // Copied for the same reason as in watchersSnapshot: a callback may alter the bag.
    std::vector<Ref<platform::Object>> earlier;
    for (const Weak<platform::Object>& watcher : bag->second.watchers) {
        if (Ref<platform::Object> alive = watcher.lock())
            earlier.push_back(std::move(alive));
    }
    for (const Ref<platform::Object>& watcher : earlier) {
        if (auto* listener = dynamic_cast<LYPropertyWatcher*>(watcher.get()))
            listener->object_didChangeWithSelector(array, selector);
    }
}

// Changes only the variant table. The watcher bag is left where it is, so callers deal with it
// themselves.
void setObjectVariant(const platform::Object& object, const platform::Class* variant)
{
    if (!variant) {
        variants().erase(&object);
        return;
    }
    variants()[&object] = { Weak<platform::Object>(const_cast<platform::Object*>(&object)), variant };
}

} // namespace LYPropertyWatching

namespace NSObject {

void beginPropertyWatching(platform::Object& object)
{
    beginPropertyWatchingWithOptions(object, LYWatchReadWrapping | LYWatchWriteWrapping);
}

void beginPropertyWatchingWithOptions(platform::Object& object, uint32_t options)
{
    const platform::Class& ownClass = platform::classOf(object);
    LYWatchedClassDescriptor& descriptor
        = LYWatchedClassDescriptor::watchedClassDescriptorForClass_options(ownClass, options);
    // Either notification bit selects the notifying subclass. Options 0x0F (read and write
    // wrapping) share no bit with 0xC0 and give the watching subclass, while 0x80 gives the
    // notifying one.
    const platform::Class* variant = (options & (LYWatchReadNotification | LYWatchChangeNotification))
        ? descriptor.notifyingSubclass()
        : descriptor.watchingSubclass();
    if (!variant || variant == currentVariant(object))
        return;
    // The bag travels with the object to its new class.
    std::optional<WatcherBag> bag;
    if (WatcherBag* current = bagOf(object)) {
        // Copied by value because dropBag erases the entry that current points to.
        bag = *current;
        dropBag(object);
    }
    LYPropertyWatching::setObjectVariant(object, variant);
    if (bag)
        watcherMaps()[variant][&object] = std::move(*bag);
}

// An object that already has a variant keeps it, whatever its options; only an unwatched one is
// switched here.
void addPropertyWatcher(platform::Object& object, platform::Object& watcher)
{
    if (!isWatchedObject(object))
        beginPropertyWatchingWithOptions(object, LYWatchChangeNotification);
    const platform::Class* variant = currentVariant(object);
    WatcherBag& bag = watcherMaps()[variant][&object];
    // A bag just made by operator[] has an empty reference. Without this line bagOf would take it
    // for a stale one and erase it.
    bag.object = Weak<platform::Object>(&object);
    bag.watchers.emplace_back(&watcher);
}

// Takes out the first matching entry only, so a watcher added twice is still registered once
// afterwards.
void removePropertyWatcher(platform::Object& object, platform::Object& watcher)
{
    WatcherBag* bag = bagOf(object);
    if (!bag)
        return;
    auto found = std::find_if(bag->watchers.begin(), bag->watchers.end(),
        [&watcher](const Weak<platform::Object>& entry) { return entry.lock().get() == &watcher; });
    if (found == bag->watchers.end())
        return;
    bag->watchers.erase(found);
    if (!bag->watchers.empty())
        return;
    dropBag(object);
    LYWatchedClassDescriptor* descriptor = watchedClassDescriptor(object);
    // With the last watcher gone, an object whose descriptor asks for no wrapping returns to its
    // own class. Options of 0x80 share no bit with 0x0F, so it switches back; with 0x8F it keeps
    // the variant and its hooks.
    if (descriptor && !(descriptor->options() & (LYWatchReadWrapping | LYWatchWriteWrapping)))
        LYPropertyWatching::setObjectVariant(object, nullptr);
}

// Unlike removing the last watcher singly, this leaves the object in its variant, so
// isWatchedObject stays true.
void removeAllChangeWatchers(platform::Object& object)
{
    if (bagOf(object))
        dropBag(object);
}

// Here the object is the watcher: it stops watching the current values of its own delegated
// properties. The empty new value means that nothing is watched in their place.
void removeFromChangeWatching(platform::Object& object)
{
    LYWatchedClassDescriptor* descriptor = watchedClassDescriptor(object);
    if (!descriptor)
        return;
    for (const Ref<LYWatchedPropertyDescriptor>& property : descriptor->properties()) {
        if (!(property->options() & LYWatchDelegated))
            continue;
        if (std::optional<platform::Value> value = platform::valueForKey(object, property->name()))
            LYPropertyWatching::moveWatching(object, *value, platform::Value());
    }
}

bool isWatchedObject(const platform::Object& object)
{
    return currentVariant(object) != nullptr;
}

// A bag whose watchers have all been destroyed gives an empty vector, not nullopt.
std::optional<std::vector<Ref<platform::Object>>> propertyChangeWatchers(const platform::Object& object)
{
    if (!bagOf(object))
        return std::nullopt;
    return watchersSnapshot(object);
}

LYWatchedClassDescriptor* watchedClassDescriptor(const platform::Object& object)
{
    return LYWatchedClassDescriptor::lookupWatchedClassDescriptorForClass(objectClass(object));
}

const platform::Class& objectClass(const platform::Object& object)
{
    const platform::Class* variant = currentVariant(object);
    return variant ? *variant : platform::classOf(object);
}

std::optional<platform::Value> valueForKey(const platform::Object& object, std::string_view key)
{
    const platform::Property* property = objectClass(object).propertyNamed(key);
    if (!property || !property->getter)
        return std::nullopt;
    return property->getter(object);
}

// Returns false, with nothing written, for an unknown key, a read-only property or one without a
// setter.
bool setValue_forKey(platform::Object& object, const platform::Value& value, std::string_view key)
{
    const platform::Property* property = objectClass(object).propertyNamed(key);
    if (!property || property->readOnly || !property->setter)
        return false;
    property->setter(object, value);
    return true;
}

} // namespace NSObject

namespace NSArray {

// Elements that hold no object are skipped. An object listed twice gains the watcher twice, which
// removeContainedPropertyWatcher undoes entry by entry.
void addContainedPropertyWatcher(const platform::Value& array, platform::Object& watcher)
{
    for (const platform::Value& element : array.arrayItems()) {
        if (const Ref<platform::Object>& object = element.objectValue())
            NSObject::addPropertyWatcher(*object, watcher);
    }
}

void removeContainedPropertyWatcher(const platform::Value& array, platform::Object& watcher)
{
    for (const platform::Value& element : array.arrayItems()) {
        if (const Ref<platform::Object>& object = element.objectValue())
            NSObject::removePropertyWatcher(*object, watcher);
    }
}

} // namespace NSArray
