/*
 * Keeps a table of observations by the observed object's address, and a list of changes in
 * progress. willChangeValueForKey() records the old value, and didChangeValueForKey() takes that
 * record back, reads the new value and calls the observers of the key. setValue_forKey() puts the
 * same pair around a declared property's setter. Adding, removing, counting and notifying first
 * run liveObservations(), which drops entries whose observed object or observer has gone.
 */
#include "platform/ui/KeyValueObserving.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/MainThread.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace platform::KeyValueObserving {

namespace {

struct Observation {
    Weak<Object> observed; // the map's key may be reused by a new object once this goes
    Weak<Object> observer;
    // The same object as `observer`, seen through its other base. It is a plain pointer, good only
    // while `observer` can still be locked.
    KeyValueObserver* hears = nullptr;
    std::string keyPath;
    uint32_t options = 0;
    void* context = nullptr;
};

struct PendingChange {
    // Used only as an address to compare, never followed, so it may outlive the object.
    const Object* observed;
    std::string key;
    Value oldValue;
};

struct Registry {
    std::unordered_map<const Object*, std::vector<Observation>> observations;
    std::vector<PendingChange> pending; // will-change calls waiting for their did-change
};

Registry& registry()
{
    static auto* s_registry = new Registry; // never destroyed: observers may go after main returns
    return *s_registry;
}

// The object's observations, once those of an object that went away are dropped.
std::vector<Observation>* liveObservations(const Object& observed)
{
    auto found = registry().observations.find(&observed);
    if (found == registry().observations.end())
        return nullptr;
    // If an object died and a new one got its address, the old entries fail to lock and are
    // dropped, so the new object does not inherit them. The pointer returned below leads into the
    // map: a later call for the same object may erase the entry, so don't keep it across one.
    std::erase_if(found->second, [&](const Observation& o) {
        Ref<Object> self = o.observed.lock();
        return self.get() != &observed || o.observer.expired();
    });
    if (found->second.empty()) {
        registry().observations.erase(found);
        return nullptr;
    }
    return &found->second;
}

void logKeyValueProblem(const std::string& line)
{
    log(LogLevel::Error, LogGroup::KeyValueObserving, line);
}

// A class without a property table (objectClass() is null) has no values to read or set by key.
const Property* propertyNamed(const Object& observed, std::string_view key)
{
    const Class* objectClass = observed.objectClass();
    return objectClass ? objectClass->propertyNamed(key) : nullptr;
}

} // namespace

Value valueForKey(const Object& observed, std::string_view key)
{
    const Property* property = propertyNamed(observed, key);
    if (!property || !property->getter)
        return {};
    return property->getter(observed);
}

void addObserver_forKeyPath_options_context(
    Object& observed, Object& observer, std::string keyPath, uint32_t options, void* context)
{
    QV_ASSERT_MAIN_THREAD();
    // Object and KeyValueObserver are unrelated bases, so it takes a dynamic cast to get from one
    // to the other. The result is stored, which spares a cast at each change.
    auto* hears = dynamic_cast<KeyValueObserver*>(&observer);
    QV_ASSERT(hears, "an observer of \"%s\" is no KeyValueObserver", keyPath.c_str());
    // Its result is not needed: the call clears out entries left by an earlier object at this
    // address before the new one joins the list.
    liveObservations(observed);
    registry().observations[&observed].push_back(
        { Weak<Object>(&observed), Weak<Object>(&observer), hears, keyPath, options, context });
    // Sent after the registration is in place, so the observer can already remove itself from
    // inside the call. It carries no old value, even if that option is set.
    if (options & KeyValueObservingOptionInitial) {
        KeyValueChange change;
        if (options & KeyValueObservingOptionNew)
            change.newValue = KeyValueObserving::valueForKey(observed, keyPath);
        // Holds the observer for the length of the call, in case it lets go of the last reference
        // to itself there.
        Ref<Object> keep { observer };
        hears->observeValueForKeyPath_ofObject_change_context(keyPath, observed, change, context);
    }
}

void removeObserver_forKeyPath(Object& observed, Object& observer, std::string_view keyPath)
{
    QV_ASSERT_MAIN_THREAD();
    std::vector<Observation>* list = liveObservations(observed);
    if (list) {
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            if (it->keyPath == keyPath && it->observer.lock().get() == &observer) {
                // A reverse iterator's base() is one place past its element, hence the std::next:
                // for the last of three entries this erases index 2.
                list->erase(std::next(it).base());
                // Run again to erase the map's entry if the list is now empty. `list` may dangle
                // after it.
                liveObservations(observed);
                return;
            }
        }
    }
    logKeyValueProblem("removing an observer of \"" + std::string(keyPath) + "\" that was not added");
}

void removeObserver(Object& observed, Object& observer)
{
    QV_ASSERT_MAIN_THREAD();
    if (std::vector<Observation>* list = liveObservations(observed)) {
        // Unlike the removal by key, finding nothing here is not reported, so teardown can call it
        // without knowing what was added.
        std::erase_if(*list, [&](const Observation& o) { return o.observer.lock().get() == &observer; });
        liveObservations(observed);
    }
}

size_t observationCount(const Object& observed)
{
    std::vector<Observation>* list = liveObservations(observed);
    return list ? list->size() : 0;
}

void willChangeValueForKey(Object& observed, std::string_view key)
{
    QV_ASSERT_MAIN_THREAD();
    std::vector<Observation>* list = liveObservations(observed);
    if (!list)
        return;
    // The old value has to be read now, before the setter overwrites it, but the getter runs only
    // if an observer of this key asked for it.
    bool wantsOld = std::any_of(list->begin(), list->end(),
        [&](const Observation& o) { return o.keyPath == key && (o.options & KeyValueObservingOptionOld); });
    // Recorded even when the old value is not wanted, so that nested changes of one key still pair
    // up with their own did-change.
    registry().pending.push_back(
        { &observed, std::string(key), wantsOld ? KeyValueObserving::valueForKey(observed, key) : Value() });
}

void didChangeValueForKey(Object& observed, std::string_view key)
{
    QV_ASSERT_MAIN_THREAD();
    Value oldValue;
    auto& pending = registry().pending;
    // The latest record goes first, so nested changes match from the inside out: if the outer call
    // stored 1 and the inner one 2, the first did-change takes 2 and the second takes 1. This
    // comes before the look at observers, so the record is used up even if they have all gone
    // since.
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        if (it->observed == &observed && it->key == key) {
            oldValue = std::move(it->oldValue);
            pending.erase(std::next(it).base());
            break;
        }
    }
    std::vector<Observation>* list = liveObservations(observed);
    if (!list)
        return;
    // Observers may add or remove observations while they hear this one: a copy is called,
    // each only while it is still alive.
    std::vector<Observation> hearing;
    for (const Observation& o : *list) {
        if (o.keyPath == key)
            hearing.push_back(o);
    }
    // Read when the first observer that wants it is reached, then shared, so the getter runs at
    // most once a change and all of them get the same value.
    Value newValue;
    bool newRead = false;
    // An observer may release the last other reference to the observed object, which is still
    // passed to the ones after it.
    Ref<Object> keepObserved { observed };
    for (const Observation& o : hearing) {
        // Locked for the whole call, which also keeps `hears` valid. An observer added during the
        // round is not in the copy and first hears the next change.
        Ref<Object> observer = o.observer.lock();
        if (!observer)
            continue;
        KeyValueChange change;
        if (o.options & KeyValueObservingOptionOld)
            change.oldValue = oldValue;
        if (o.options & KeyValueObservingOptionNew) {
            if (!newRead) {
                newValue = KeyValueObserving::valueForKey(observed, key);
                newRead = true;
            }
            change.newValue = newValue;
        }
        o.hears->observeValueForKeyPath_ofObject_change_context(o.keyPath, observed, change, o.context);
    }
}

bool setValue_forKey(Object& observed, const Value& value, std::string_view key)
{
    const Property* property = propertyNamed(observed, key);
    // Refused before willChangeValueForKey(), so a failed set leaves no pending record and nobody
    // is notified.
    if (!property || property->readOnly || !property->setter)
        return false;
    willChangeValueForKey(observed, key);
    property->setter(observed, value);
    didChangeValueForKey(observed, key);
    return true;
}

void reset()
{
    registry().observations.clear();
    // Cleared too, or a leftover old value could be matched to a later change of the same key at
    // the same address.
    registry().pending.clear();
}

} // namespace platform::KeyValueObserving
