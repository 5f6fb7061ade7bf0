/*
 * Walks dotted paths through dictionaries, lists and objects to read or store a value. Reading
 * loops down one part at a time and branches out only at lists. Storing recurses, carrying a
 * pointer that is null where the tree must not be changed; objects below such a place can still be
 * changed through their properties. The public methods choose where the walk starts from the kind
 * of source.
 */
#include "base/core/expression/LXDataSource.h"

#include "base/core/expression/LXExpressionNode.h"
#include "platform/foundation/Class.h"

#include <utility>
#include <vector>

using platform::Object;
using platform::Value;

namespace {

struct PathHead {
    std::string_view key;
    std::string_view rest;
    bool last;
};

PathHead splitPath(std::string_view path)
{
    // Splits at the first dot: "player.pets.level" gives "player" and "pets.level". A trailing dot
    // leaves an empty last key, not an error.
    size_t dot = path.find('.');
    if (dot == std::string_view::npos)
        return { path, {}, true };
    return { path.substr(0, dot), path.substr(dot + 1), false };
}

[[noreturn]] void failWalk(const char* reason)
{
    throw LXEvaluationFailure(reason);
}

Value propertyOf(const Object& object, std::string_view key)
{
    std::optional<Value> value = platform::valueForKey(object, key);
    if (!value)
        failWalk("the object has no such property");
    return std::move(*value);
}

Value valueBelow(const Value& start, std::string_view path);

// A list reached part-way answers for each of its elements.
Value valuesOfElements(const Value& list, std::string_view path)
{
    // The path still includes the part to look up in each element: "level" over two pets at 3 and
    // 5 gives [3, 5]. An empty list gives an empty list, and one failing element fails the whole
    // reading.
    std::vector<Value> values;
    values.reserve(list.size());
    for (const Value& element : list.arrayItems())
        values.push_back(valueBelow(element, path));
    return Value::array(std::move(values));
}

Value valueBelow(const Value& start, std::string_view path)
{
    const Value* current = &start;
    Value held; // keeps a property's value alive while the walk goes on in it
    while (true) {
        PathHead head = splitPath(path);
        switch (current->type()) {
        case Value::Type::Null:
            return {};
        case Value::Type::Dictionary:
            // Points into the tree without copying, so the value that owns the entry must outlive
            // this step.
            current = &current->get(head.key);
            break;
        case Value::Type::Array:
            return valuesOfElements(*current, path);
        case Value::Type::Object: {
            // Read into a separate value first, because current may point into held, which the
            // next line overwrites.
            Value next = propertyOf(*current->objectValue(), head.key);
            held = std::move(next);
            current = &held;
            break;
        }
        default:
            failWalk("a number, text, date or data has no entries");
        }
        // Tested after the step, so a null, list or object found under the last key is returned as
        // it is.
        if (head.last)
            return *current;
        path = head.rest;
    }
}

void storeIntoObject(Object& object, const Value& value, std::string_view path);

// `writable` is null or the very Value `node` refers to, when the tree may be changed.
void storeBelow(const Value& node, Value* writable, const Value& value, std::string_view path)
{
    PathHead head = splitPath(path);
    switch (node.type()) {
    case Value::Type::Null:
        return; // nothing reached: nothing to store into
    case Value::Type::Object:
        storeIntoObject(*node.objectValue(), value, path);
        return;
    case Value::Type::Array:
        if (!writable) {
            // Read-only lists are still walked, since their elements may be objects that accept
            // the store.
            for (const Value& element : node.arrayItems())
                storeBelow(element, nullptr, value, path);
            return;
        }
        // Elements change in place one after another; if a later one fails, the earlier ones stay
        // changed.
        for (Value& element : writable->mutableArrayItems())
            storeBelow(element, &element, value, path);
        return;
    case Value::Type::Dictionary:
        break;
    default:
        failWalk("a number, text, date or data has no entries");
    }
    if (head.last) {
        if (!writable)
            failWalk("the dictionary cannot be changed");
        // Adds a missing last key. Missing parts before it are not made: "a.b" stored into an
        // empty dictionary changes nothing.
        writable->set(head.key, value);
        return;
    }
    const Value& child = node.get(head.key);
    // Null and object children need no copying: null ends the walk, and an object is changed
    // through its own properties.
    if (!writable || child.isNull() || child.isObject()) {
        storeBelow(child, nullptr, value, head.rest);
        return;
    }
    // Copy on write: change a shared copy of the child, then put it back.
    Value changed = child;
    // Storing 5 under "a.b" in {a: {b: 1}} changes the copy to {b: 5}, then puts it back under
    // "a". If the walk throws, the putting back is skipped.
    storeBelow(changed, &changed, value, head.rest);
    writable->set(head.key, std::move(changed));
}

void storeIntoObject(Object& object, const Value& value, std::string_view path)
{
    PathHead head = splitPath(path);
    if (head.last) {
        if (!platform::setValueForKey(object, head.key, value))
            failWalk("the object has no such writable property");
        return;
    }
    // A property hands out its dictionaries and lists as copies: only objects
    // inside them can be changed.
    storeBelow(propertyOf(object, head.key), nullptr, value, head.rest);
}

} // namespace

LXDataSource::LXDataSource(Value values)
    : m_kind(Kind::Values)
    , m_values(std::move(values))
{
}

LXDataSource::LXDataSource(Object& object)
    : m_kind(Kind::Object)
    , m_object(object)
{
}

LXDataSource LXDataSource::mutableValues(Value& values)
{
    LXDataSource source;
    source.m_kind = Kind::MutableValues;
    // Keeps only the address, so stores reach the caller's own dictionary.
    source.m_mutableValues = &values;
    return source;
}

Value LXDataSource::valueForKeyPath(std::string_view path) const
{
    switch (m_kind) {
    case Kind::None:
        return {};
    case Kind::Values:
        return valueBelow(m_values, path);
    case Kind::MutableValues:
        return valueBelow(*m_mutableValues, path);
    case Kind::Object:
        // The locked reference keeps the object alive for the whole walk, even if the last outside
        // holder lets go meanwhile.
        if (Ref<Object> object = m_object.lock())
            return valueForKeyPath(*object, path);
        return {};
    }
    return {};
}

void LXDataSource::setValue_forKeyPath(const Value& value, std::string_view path) const
{
    switch (m_kind) {
    case Kind::None:
        return;
    case Kind::Values:
        storeBelow(m_values, nullptr, value, path);
        return;
    case Kind::MutableValues:
        storeBelow(*m_mutableValues, m_mutableValues, value, path);
        return;
    case Kind::Object:
        if (Ref<Object> object = m_object.lock())
            setValue_forKeyPath(*object, value, path);
        return;
    }
}

Value LXDataSource::valueForKeyPath(Object& object, std::string_view path)
{
    PathHead head = splitPath(path);
    Value first = propertyOf(object, head.key);
    // A single-part path returns the property itself, a list included; only a longer path goes
    // into it.
    return head.last ? first : valueBelow(first, head.rest);
}

void LXDataSource::setValue_forKeyPath(Object& object, const Value& value, std::string_view path)
{
    storeIntoObject(object, value, path);
}
