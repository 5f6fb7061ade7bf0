#pragma once

// Key-value loading: content objects (store elements, prices, locks, currencies,
// and whatever is nested in them) are made from decoded JSON by creating an
// object of the named class and storing every archive entry into the declared
// property of the same name. Archive keys are snake_case ("item_ids") and become
// lower camel case property names ("itemIds"); values are converted to the
// property's declared type, objects and arrays of objects recursively.
//
//     Ref<LStoreGroup> group = NSObject::objectWithArchiveInfo<LStoreGroup>(json);
//
// Classes adapt the rules by registering a class-level loader
// (NSObject::overrideObjectWithArchiveInfo: definitions resolve references,
// currencies read names) or by implementing LArchiveLoadable (expressions parse
// their text, the store item keeps keys without a property).
//
// Main thread only: the descriptor and key tables are not guarded.

#include "platform/foundation/Class.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class LPropertyDescriptor;

namespace NSObject {

// Makes the value a class builds from archive info. Nullopt means the info was
// refused (the loader logged why) and a property being loaded keeps its value.
using ArchiveInfoLoader
    = std::function<std::optional<platform::Value>(const platform::Class& cls, const platform::Value& info)>;

// The class's value for archive info: a class-level loader of the class or its
// nearest superclass that has one; else, for value classes (NSNumber, NSArray,
// ...), the info itself; else a new object filled by initWithArchiveInfo. A null
// info gives none. Nullopt when the info was refused.
std::optional<platform::Value> objectWithArchiveInfo(const platform::Class& cls, const platform::Value& info);
// The same for a declared class, as a typed object (none when refused or of another kind).
template <typename T> Ref<T> objectWithArchiveInfo(const platform::Value& info)
{
    std::optional<platform::Value> made = objectWithArchiveInfo(*T::staticClass(), info);
    return made ? made->template objectAs<T>() : Ref<T>();
}

// Replaces objectWithArchiveInfo for the named class and its subclasses.
void overrideObjectWithArchiveInfo(std::string className, ArchiveInfoLoader loader);

// Fills the object from a dictionary: every entry, in the dictionary's order,
// goes through loadValue_forKey under its standardized key. An object that
// implements LArchiveLoadable decides itself. False when the info was refused.
bool initWithArchiveInfo(platform::Object& object, const platform::Value& info);
// The rule above without asking the object (LArchiveLoadable's default).
bool defaultInitWithArchiveInfo(platform::Object& object, const platform::Value& info);

// Stores one value under a property name; a name the object does not answer goes
// to loadValue_forUndefinedKey.
void loadValue_forKey(platform::Object& object, const platform::Value& value, const std::string& key);
// Logs "Undefined key <key> sent to class <class>" unless the object (an
// LArchiveLoadable) keeps such values itself.
void loadValue_forUndefinedKey(platform::Object& object, const platform::Value& value, const std::string& key);
void defaultLoadValue_forUndefinedKey(platform::Object& object, const platform::Value& value, const std::string& key);

// The cached descriptor of the object's class for a property name, made on first
// use; null when it cannot be made (not cached, so it logs again next time).
// Descriptors live for the process.
LPropertyDescriptor* propertyDescriptorForKey(const platform::Object& object, std::string_view key);
LPropertyDescriptor* propertyDescriptorForKey(const platform::Class& cls, std::string_view key);

// The element class name of an array property, from the class's operation
// "classNameFor<Key>"; empty when the class has none.
std::string classNameForArrayKey(const platform::Class& cls, std::string_view key);

} // namespace NSObject

namespace NSString {

// The property name for an archive key: "def_identifier" -> "defIdentifier",
// "max_HP" -> "maxHP", "level_2_cost" -> "level2Cost"; blanks and line breaks
// vanish. Cached per key for the process.
const std::string& standardizedKey(std::string_view key);

// Text properties take the archive value as it is.
platform::Value objectWithArchiveInfo(const platform::Value& info);

} // namespace NSString

namespace NSMutableString {

// The archive text (empty for anything that is not text).
platform::Value initWithArchiveInfo(const platform::Value& info);

} // namespace NSMutableString

namespace NSDictionary {

// Dictionary properties take the archive value as it is.
platform::Value objectWithArchiveInfo(const platform::Value& info);

} // namespace NSDictionary

namespace NSDate {

// Local time from "MM/dd/yyyy HH:mm:ss", else "MM/dd/yyyy" (midnight); none when
// neither pattern matches the whole text.
platform::Value objectWithArchiveInfo(const platform::Value& info);

} // namespace NSDate
