#pragma once

// What the names of an expression resolve against: nothing, a dictionary (a
// platform::Value tree, possibly holding model objects), a mutable dictionary
// that assignments may store into, or an object read through its class's
// declared properties.
//
//   expression->boolValueWithDefault_dataSource(false, dictionary);              // read-only
//   expression->boolValueWithDefault_dataSource(false, LXDataSource(*player));   // an object
//   expression->evaluate...(LXDataSource::mutableValues(counters));              // "x += 1" stores
//
// A path ("player.pets.level") is walked from the left: a dictionary answers
// its entry (nothing for a missing key), an object its property (a missing
// property fails the evaluation), nothing reached part-way gives nothing, and a
// list reached part-way gives the list of the rest of the path for each element.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <string_view>
#include <type_traits>

class LXDataSource {
public:
    // None: every name reads as nothing and stores go nowhere.
    LXDataSource() = default;
    // A read-only dictionary. The data source shares the tree (copy on write),
    // so it stays valid however long it is kept; later changes made to the
    // caller's copy are not seen. Assignments into it fail.
    LXDataSource(platform::Value values);
    // An object, not retained: once it is gone the data source reads as none.
    LXDataSource(platform::Object& object);
    template <typename T, typename = std::enable_if_t<std::is_base_of_v<platform::Object, T>>>
    LXDataSource(const Ref<T>& object)
    {
        if (object)
            *this = LXDataSource(static_cast<platform::Object&>(*object));
    }
    // A dictionary that assignments store into, in place. Not copied: the
    // caller keeps `values` alive while the data source is in use.
    static LXDataSource mutableValues(platform::Value& values);

    bool isEmpty() const { return m_kind == Kind::None; }
    bool isMutable() const { return m_kind == Kind::MutableValues; }
    // The object of an object data source; empty for the other kinds and once it is gone.
    Ref<platform::Object> object() const { return m_object.lock(); }

    // The value under a dotted path; throws LXEvaluationFailure on a missing property.
    platform::Value valueForKeyPath(std::string_view path) const;
    // Stores under a dotted path, the walk setting the last element. Nothing
    // reached part-way stores nothing; an unchangeable dictionary, a missing or
    // read-only property, or a number or text on the way fail the evaluation.
    void setValue_forKeyPath(const platform::Value& value, std::string_view path) const;

    // The same walks starting at an object (the self object).
    static platform::Value valueForKeyPath(platform::Object& object, std::string_view path);
    static void setValue_forKeyPath(platform::Object& object, const platform::Value& value, std::string_view path);

private:
    enum class Kind : uint8_t { None, Values, MutableValues, Object };

    Kind m_kind = Kind::None;
    platform::Value m_values;
    platform::Value* m_mutableValues = nullptr;
    Weak<platform::Object> m_object;
};
