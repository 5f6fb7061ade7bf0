#pragma once

// The interface of every object of the saved game. A persisted object is a
// dictionary of its fields plus "__class__" (the name it persists under) and,
// from version 1 on, "__version__" (its class's format version). Loading finds
// the class again by that name and first runs its patch functions on
// dictionaries written by older versions.
//
//     class QVPetModel : public platform::Object, public LPersistableObject {
//         QV_PERSISTABLE_CLASS(QVPetModel)
//     public:
//         static std::string classNameToPersist() { return "QVPetModel"; }
//         static uint32_t versionToPersist() { return 3; }  // optional: 0 without it
//         static LPersistablePatchTable patchers();          // entries for versions 0, 1, 2
//         void persist(LPersistableObjectArchiver& archiver) override;
//         void initUsingLoader(LPersistableObjectLoader& loader) override;
//     };
//
// Static members are inherited: a subclass that persists under its own name or
// version declares its own.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

class LPersistableObjectArchiver;
class LPersistableObjectLoader;
struct LPersistableClass;

// Entry v turns the dictionary of an object written at version v into the form
// of version v + 1 (changed in place or a new one). An empty entry: nothing
// changed between those versions.
using LPersistablePatcher = std::function<platform::Value(platform::Value dictionary)>;
using LPersistablePatchTable = std::vector<LPersistablePatcher>;

class LPersistableObject {
public:
    // Writes the object's fields.
    virtual void persist(LPersistableObjectArchiver& archiver) = 0;
    // Initialises a new object from its (patched) dictionary.
    virtual void initUsingLoader(LPersistableObjectLoader& loader) = 0;
    // The class's persistence record; QV_PERSISTABLE_CLASS provides it.
    virtual const LPersistableClass& persistableClass() const = 0;

protected:
    LPersistableObject() = default;
    LPersistableObject(const LPersistableObject&) = default;
    LPersistableObject& operator=(const LPersistableObject&) = default;
    virtual ~LPersistableObject() = default;
};

// What persistence knows of a class: the static members above, and how to make
// a new object of it from a loader.
struct LPersistableClass {
    std::string classNameToPersist;
    uint32_t versionToPersist = 0;
    LPersistablePatchTable patchers;
    std::function<Ref<platform::Object>(LPersistableObjectLoader&)> makeUsingLoader;

    // The record of class T, made once from its static members.
    template <typename T> static const LPersistableClass& of();
};

template <typename T> const LPersistableClass& LPersistableClass::of()
{
    static_assert(std::is_base_of_v<platform::Object, T> && std::is_base_of_v<LPersistableObject, T>,
        "persistable classes are platform::Object subclasses implementing LPersistableObject");
    static const LPersistableClass record = [] {
        LPersistableClass cls;
        cls.classNameToPersist = T::classNameToPersist();
        if constexpr (requires { T::versionToPersist(); })
            cls.versionToPersist = T::versionToPersist();
        cls.patchers = T::patchers();
        cls.makeUsingLoader = [](LPersistableObjectLoader& loader) {
            Ref<T> object = makeRef<T>();
            static_cast<LPersistableObject&>(*object).initUsingLoader(loader);
            return Ref<platform::Object>(std::move(object));
        };
        return cls;
    }();
    return record;
}

// Inside the class body: answers persistableClass() with the class's own record.
// Leaves the access at private.
#define QV_PERSISTABLE_CLASS(Type)                                                                                     \
public:                                                                                                                \
    const ::LPersistableClass& persistableClass() const override                                                       \
    {                                                                                                                  \
        return ::LPersistableClass::of<Type>();                                                                        \
    }                                                                                                                  \
                                                                                                                       \
private:
