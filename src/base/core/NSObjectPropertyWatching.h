#pragma once

// Property watching: observing reads and changes of an object's declared properties
// (its platform::Class table) without the observed class's own code taking part.
// Watching switches the object to a variant class, registered in the class runtime
// as "_LY_<Class>_watching" (and "_LY_<Class>_notifying"), whose property accessors
// wrap the class's own with hooks. Accessors reached through the object's current
// class (NSObject::valueForKey, NSObject::setValue_forKey) go through the wrappers.
//
//   NSObject::addPropertyWatcher(player, hud);          // hud is an LYPropertyWatcher
//   NSObject::setValue_forKey(player, 120, "xp");       // hud hears object_didChangeWithSelector("setXp:")
//   NSObject::removePropertyWatcher(player, hud);
//
// Main thread only.

#include "platform/foundation/Class.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class LYWatchedClassDescriptor;

// Watch options.
enum LYWatchOptions : uint32_t {
    LYWatchReadWrapping = 0x03,
    LYWatchWriteWrapping = 0x0C,
    LYWatchDelegated = 0x30,
    LYWatchReadNotification = 0x40,
    LYWatchChangeNotification = 0x80,
};

// The hooks an object's own class may override (empty by default); each is given
// the accessor's name ("xp", "setXp:").
class LYPropertyWatchingHooks {
public:
    virtual ~LYPropertyWatchingHooks() = default;
    virtual void willReadWithSelector(const std::string&) { }
    virtual void didReadWithSelector(const std::string&) { }
    virtual void willChangeWithSelector(const std::string&) { }
    virtual void didChangeWithSelector(const std::string&) { }
    virtual void willReadFromArrayPropertyWithSelector(const std::string&) { }
    virtual void didReadFromArrayPropertyWithSelector(const std::string&) { }
    virtual void willUpdateArrayPropertyWithSelector(const std::string&) { }
    virtual void didUpdateArrayPropertyWithSelector(const std::string&) { }
};

// What a watcher hears (empty by default). A watcher is a platform::Object that is
// also an LYPropertyWatcher; it is not kept alive by what it watches.
class LYPropertyWatcher {
public:
    virtual ~LYPropertyWatcher() = default;
    virtual void object_willReadWithSelector(platform::Object&, const std::string&) { }
    virtual void object_didChangeWithSelector(platform::Object&, const std::string&) { }
};

namespace NSObject {

// Watching
void beginPropertyWatching(platform::Object& object);
void beginPropertyWatchingWithOptions(platform::Object& object, uint32_t options);
void addPropertyWatcher(platform::Object& object, platform::Object& watcher);
void removePropertyWatcher(platform::Object& object, platform::Object& watcher);
void removeAllChangeWatchers(platform::Object& object);
void removeFromChangeWatching(platform::Object& object);
bool isWatchedObject(const platform::Object& object);
// The object's bag of watchers in the order they were added (a watcher added twice is
// there twice); none while the object has no watcher.
std::optional<std::vector<Ref<platform::Object>>> propertyChangeWatchers(const platform::Object& object);
LYWatchedClassDescriptor* watchedClassDescriptor(const platform::Object& object);

// The object's current class: its watching variant while it is watched.
const platform::Class& objectClass(const platform::Object& object);
// Property access through the object's current class (and so through the wrappers).
std::optional<platform::Value> valueForKey(const platform::Object& object, std::string_view key);
bool setValue_forKey(platform::Object& object, const platform::Value& value, std::string_view key);

} // namespace NSObject

namespace NSArray {

void addContainedPropertyWatcher(const platform::Value& array, platform::Object& watcher);
void removeContainedPropertyWatcher(const platform::Value& array, platform::Object& watcher);

} // namespace NSArray

// Used by the descriptors: the wrappers' calls into hooks and watchers.
namespace LYPropertyWatching {

void callWillRead(const platform::Object& object, const std::string& selector);
void callDidRead(const platform::Object& object, const std::string& selector);
void callWillChange(platform::Object& object, const std::string& selector);
void callDidChange(platform::Object& object, const std::string& selector);
// Moves `watcher`'s watching from the old value of a delegated property to the new one
// (for a collection, from the old elements to the new).
void moveWatching(platform::Object& watcher, const platform::Value& oldValue, const platform::Value& newValue);
// Switches the object to a class (a variant) or back to its own (null).
void setObjectVariant(const platform::Object& object, const platform::Class* variant);
// A watched array's wrappers (LYWatchedArray): its watchers hear a read before it, and a
// mutation after it; with change notification the added elements gain each watcher and
// the removed ones lose it, then watchers left with the watching variant hear it too.
void callArrayRead(const platform::Object& array, const std::string& selector);
void callArrayChange(
    platform::Object& array, const std::string& selector, const platform::Value& added, const platform::Value& removed);

} // namespace LYPropertyWatching
