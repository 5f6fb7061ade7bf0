#pragma once

// Key-value observing: an observer hears when a property of another object (or of
// itself) changes, with the old and new values. The observed class takes part: its
// setters call willChangeValueForKey and didChangeValueForKey around the change (a
// property set by name through setValue_forKey does so by itself). Values are read
// through the class's declared properties; a key it does not declare reports none.
//
//   KeyValueObserving::addObserver_forKeyPath_options_context(cell, cell, "topColor", KeyValueObservingOptionNew,
//   nullptr); void MyCell::setTopColor(...) { willChangeValueForKey(*this, "topColor"); m_top = ...;
//   didChangeValueForKey(*this, "topColor"); }
//   -> cell.observeValueForKeyPath_ofObject_change_context("topColor", cell, change, nullptr)
//
// An observer is not kept alive by what it observes, nor the observed object by its
// observers; either going away ends the observation. Main-thread only.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum KeyValueObservingOptions : uint32_t {
    KeyValueObservingOptionNew = 0x01,
    KeyValueObservingOptionOld = 0x02,
    KeyValueObservingOptionInitial = 0x04, // heard once at once when added
};

struct KeyValueChange {
    Value oldValue; // with KeyValueObservingOptionOld
    Value newValue; // with KeyValueObservingOptionNew
};

// What an observer hears; an observer is a platform::Object that is also this.
class KeyValueObserver {
public:
    virtual ~KeyValueObserver() = default;
    virtual void observeValueForKeyPath_ofObject_change_context(
        const std::string& keyPath, Object& object, const KeyValueChange& change, void* context)
        = 0;
};

namespace KeyValueObserving {

// `observer` must be a KeyValueObserver (asserted). Adding the same observer, key and
// context twice makes it hear each change twice, as on the phone.
void addObserver_forKeyPath_options_context(
    Object& observed, Object& observer, std::string keyPath, uint32_t options, void* context);
// Removes one registration of the observer for the key (the latest first); one that
// was never added is a logged no-op.
void removeObserver_forKeyPath(Object& observed, Object& observer, std::string_view keyPath);
// Every registration of the observer on the object (teardown).
void removeObserver(Object& observed, Object& observer);
size_t observationCount(const Object& observed);

// Called by the observed class's setters around a change.
void willChangeValueForKey(Object& observed, std::string_view key);
void didChangeValueForKey(Object& observed, std::string_view key);
// Sets a declared property by name with the notifications; false when there is no such writable property.
bool setValue_forKey(Object& observed, const Value& value, std::string_view key);
// The declared property's value, or none.
Value valueForKey(const Object& observed, std::string_view key);

// Tests: forgets every observation.
void reset();

} // namespace KeyValueObserving

} // namespace platform
