#pragma once

// The class runtime: one process-wide registry of classes by name, each with its
// superclass, a factory and an explicit table of declared properties. Content
// names classes ("__class__", "def_type", store element classes), archive
// loading fills objects through the property table, the expression language
// reads properties by name, and property watching wraps their accessors.
//
// Declaring a class (header, first thing in the class body):
//
//     class LStoreGroup : public LStoreObject {
//         QV_DECLARE_CLASS(LStoreGroup)
//     public:
//         const std::vector<std::string>& itemIds() const;
//         void setItemIds(std::vector<std::string> ids);
//         int32_t sortIndex() const;
//         void setSortIndex(int32_t index);
//     };
//
// and its table (source file):
//
//     QV_DEFINE_CLASS(LStoreGroup, LStoreObject, builder)
//     {
//         builder.property("itemIds", &LStoreGroup::itemIds, &LStoreGroup::setItemIds);   // '@' NSArray of NSString
//         builder.property("sortIndex", &LStoreGroup::sortIndex, &LStoreGroup::setSortIndex); // 'i'
//     }
//
// A class registers itself the first time its `staticClass()` (or an object's
// `objectClass()`) is asked for, superclasses first. Classes that are only ever
// made by name from content must be registered before content loads: each
// library has a start-up function calling `platform::registerClasses<A, B, ...>()`.
// Static initialisers are deliberately not used: the linker drops object files
// of a static library that nothing references, and with them their registrations.

#include "platform/foundation/Assert.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <concepts>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace platform {

class Class;

// One declared property. Values cross as platform::Value: objects as the Object
// kind, arrays as arrays, numbers as the kind matching the C++ type (signed ->
// Int, unsigned -> UInt, float and double -> Double, bool -> Bool).
struct Property {
    std::string name;
    // '@' object, 'c' char or bool, 's' short, 'i' int32, 'l' long (32-bit), 'q' int64,
    // 'C' 'S' 'I' 'L' 'Q' the unsigned forms, 'f' float, 'd' double, '^' pointer, '{' structure.
    char typeCode = '@';
    // '@': the declared class ("NSString", "LStoreItem"; "NSArray" for arrays); empty for any object.
    std::string objectClassName;
    bool isArray = false;
    // Arrays: the class of the elements ("NSString", "NSNumber", "LStoreItem").
    std::string elementClassName;
    // '{': the structure's name ("CGRect").
    std::string structName;
    // Accessor names in selector form: the custom getter, else the property name; the
    // custom setter, else "set" + Name + ":". Log lines and watching hooks use these.
    std::string getterName;
    std::string setterName;
    bool readOnly = false;
    std::function<Value(const Object&)> getter;
    std::function<void(Object&, const Value&)> setter; // empty when read-only

    static std::string defaultSetterName(std::string_view propertyName);
    bool hasCustomGetter() const { return getterName != name; }
    bool hasCustomSetter() const { return setterName != defaultSetterName(name); }
    // The readable type: "id", "int32_t", "uint64_t", "char", ..., a structure's name.
    std::string typeName() const;
    // The declared class ('@') or, for arrays, the element class; null when not registered.
    const Class* objectClass() const;
    const Class* elementClass() const;
    // The attribute string in the platform's form: T<encoding>[,R][,G<getter>][,S<setter>],V_<name>.
    std::string attributes() const;
};

// One instance field a class declares for debugging dumps (`ClassBuilder::field`):
// its name, its type code ("B" bool, "c" "s" "i" "q" the signed integers and "C" "S"
// "I" "Q" the unsigned ones, "f", "d", "@" an object reference, "^" a pointer, "{" any
// other value), its size, and where it lies in an object (from the object's start).
struct Field {
    std::string name;
    std::string typeCode;
    size_t size = 0;
    std::function<std::ptrdiff_t(const Object&)> offsetIn;
};

class Class {
public:
    using Factory = std::function<Ref<Object>()>;
    // A class-level named operation without arguments ("classNameForItemIds",
    // "watchedProperties"). Subclasses inherit and may replace them.
    using Operation = std::function<Value()>;

    struct Definition {
        std::string name;
        std::string superclassName; // empty only for a root class
        Factory factory; // empty for value classes and classes made otherwise
        std::vector<Property> properties;
        std::vector<std::pair<std::string, Operation>> operations;
        bool valueClass = false;
        const std::type_info* type = nullptr; // lets classOf() find the class of a C++ type
        size_t instanceSize = 0; // sizeof the C++ type; 0 when not known
        std::vector<Field> fields;
    };

    // Registration. A second class of the same name, or an unknown superclass, is an
    // assertion. Every array property with an element class gets the operation
    // "classNameFor<Name>" answering it, unless the definition brings its own.
    static const Class* registerClass(Definition definition);
    static const Class* registerClass(
        std::string name, std::string superclassName, Factory factory, std::vector<Property> properties = {});
    // Null when no class of that name is registered.
    static const Class* named(std::string_view name);

    // Identity and hierarchy
    const std::string& name() const { return m_name; }
    const Class* superclass() const { return m_superclass; }
    // True for this class itself and for every class below it.
    bool isSubclassOf(const Class& other) const;
    bool isSubclassOf(std::string_view className) const;
    // The built-in value classes (NSString, NSNumber, NSArray, NSDictionary, NSDate,
    // NSData and their mutable forms) describe Value kinds; they make no objects.
    bool isValueClass() const { return m_valueClass; }

    // Creation: a new object, or empty when the class has no factory.
    bool canCreate() const { return static_cast<bool>(m_factory); }
    Ref<Object> create() const;

    // Properties. propertyNamed searches the superclasses too; properties() is this
    // class's own table in declaration order; allProperties() runs from the root down.
    const Property* propertyNamed(std::string_view name) const;
    const std::vector<Property>& properties() const { return m_properties; }
    std::vector<const Property*> allProperties() const;

    // The C++ object's size in bytes (0 when the class was registered without a type)
    // and the instance fields this class itself declares, in declaration order.
    size_t instanceSize() const { return m_instanceSize; }
    const std::vector<Field>& fields() const { return m_fields; }

    // Class-level operations, searched up the superclass chain; null when none.
    const Operation* classOperation(std::string_view name) const;
    // The element class name of an array property, from the class operation
    // "classNameFor" + Name (first letter upper case); empty when the class has none.
    std::string classNameForArrayKey(std::string_view propertyName) const;

private:
    friend class ClassRegistry;
    Class(Definition&& definition, const Class* superclass);

    std::string m_name;
    const Class* m_superclass;
    Factory m_factory;
    std::vector<Property> m_properties;
    std::map<std::string, size_t, std::less<>> m_propertyIndex;
    std::map<std::string, Operation, std::less<>> m_operations;
    bool m_valueClass;
    size_t m_instanceSize;
    std::vector<Field> m_fields;
};

// The runtime class of an object: its objectClass(), else the class registered for
// its C++ type, else "NSObject" (which declares no properties). Never null.
const Class& classOf(const Object& object);

// Key-value access by property name. valueForKey is empty when the object's class has
// no such property; setValueForKey is false when there is none or it is read-only.
std::optional<Value> valueForKey(const Object& object, std::string_view key);
bool setValueForKey(Object& object, std::string_view key, const Value& value);

// "%@" of a class prints its name.
std::string describeForFormat(const Class& cls);
std::string describeForFormat(const Class* cls);

// ---- Typed declarations ------------------------------------------------------------

namespace detail {

template <typename T>
concept DeclaredClass = requires
{
    {
        T::runtimeClassName()
        } -> std::convertible_to<const char*>;
};

// The runtime name of a C++ object type: its declared name, "NSObject" for any other
// object type.
template <typename T> std::string runtimeNameOf()
{
    if constexpr (DeclaredClass<T>)
        return T::runtimeClassName();
    else
        return "NSObject";
}

template <typename C> C& objectAs(const Object& object, const std::string& propertyName)
{
    auto* typed = dynamic_cast<C*>(const_cast<Object*>(&object));
    QV_ASSERT(typed, "property %s used on %@, which is not of its class", propertyName, object);
    return *typed;
}

} // namespace detail

// How a C++ type crosses as a Value and what it declares. Specialise it for your own
// types: typeCode, toValue and fromValue are required; className (the declared class
// of '@'), elementClassName (arrays; isArray = true) and structName ('{') are optional.
template <typename T> struct PropertyTraits;

template <> struct PropertyTraits<bool> {
    static constexpr char typeCode = 'c';
    static Value toValue(bool v) { return Value(v); }
    static bool fromValue(const Value& v) { return v.boolValue(); }
};

template <typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct PropertyTraits<T> {
    static constexpr bool isSigned = std::is_signed_v<T>;
    static constexpr char typeCode = sizeof(T) == 1 ? (isSigned ? 'c' : 'C')
        : sizeof(T) == 2                            ? (isSigned ? 's' : 'S')
        : sizeof(T) == 4                            ? (isSigned ? 'i' : 'I')
                                                    : (isSigned ? 'q' : 'Q');
    static Value toValue(T v)
    {
        if constexpr (isSigned)
            return Value(static_cast<long long>(v));
        else
            return Value(static_cast<unsigned long long>(v));
    }
    // Narrower types wrap as a C cast does.
    static T fromValue(const Value& v)
    {
        if constexpr (sizeof(T) == 8)
            return isSigned ? static_cast<T>(v.longLongValue()) : static_cast<T>(v.unsignedLongLongValue());
        else if constexpr (sizeof(T) == 4)
            return isSigned ? static_cast<T>(v.intValue()) : static_cast<T>(v.unsignedIntValue());
        else
            return isSigned ? static_cast<T>(v.intValue()) : static_cast<T>(v.unsignedIntValue());
    }
};

template <typename E>
requires std::is_enum_v<E>
struct PropertyTraits<E> {
    using Underlying = PropertyTraits<std::underlying_type_t<E>>;
    static constexpr char typeCode = Underlying::typeCode;
    static Value toValue(E v) { return Underlying::toValue(static_cast<std::underlying_type_t<E>>(v)); }
    static E fromValue(const Value& v) { return static_cast<E>(Underlying::fromValue(v)); }
};

template <> struct PropertyTraits<float> {
    static constexpr char typeCode = 'f';
    static Value toValue(float v) { return Value(v); }
    static float fromValue(const Value& v) { return v.floatValue(); }
};

template <> struct PropertyTraits<double> {
    static constexpr char typeCode = 'd';
    static Value toValue(double v) { return Value(v); }
    static double fromValue(const Value& v) { return v.doubleValue(); }
};

template <> struct PropertyTraits<std::string> {
    static constexpr char typeCode = '@';
    static std::string className() { return "NSString"; }
    static Value toValue(const std::string& v) { return Value(v); }
    // Text as it is; a number as its decimal text; anything else as empty text.
    static std::string fromValue(const Value& v);
};

template <> struct PropertyTraits<Date> {
    static constexpr char typeCode = '@';
    static std::string className() { return "NSDate"; }
    static Value toValue(Date v) { return Value(v); }
    static Date fromValue(const Value& v) { return v.dateValue(); }
};

// A plain Value property holds any object ("id"); declare its class with ofClass().
template <> struct PropertyTraits<Value> {
    static constexpr char typeCode = '@';
    static Value toValue(const Value& v) { return v; }
    static Value fromValue(const Value& v) { return v; }
};

template <typename T> struct PropertyTraits<Ref<T>> {
    static constexpr char typeCode = '@';
    static std::string className() { return detail::DeclaredClass<T> ? detail::runtimeNameOf<T>() : std::string(); }
    static Value toValue(const Ref<T>& v) { return Value(Ref<Object>(v)); }
    // An object of another class reads as empty.
    static Ref<T> fromValue(const Value& v) { return v.template objectAs<T>(); }
};

template <typename T> struct PropertyTraits<Weak<T>> {
    static constexpr char typeCode = '@';
    static std::string className() { return PropertyTraits<Ref<T>>::className(); }
    static Value toValue(const Weak<T>& v) { return Value(Ref<Object>(v.lock())); }
    static Weak<T> fromValue(const Value& v) { return Weak<T>(v.template objectAs<T>()); }
};

// None reads and writes as null.
template <typename T> struct PropertyTraits<std::optional<T>> {
    static constexpr char typeCode = PropertyTraits<T>::typeCode;
    static std::string className()
    {
        if constexpr (requires { PropertyTraits<T>::className(); })
            return PropertyTraits<T>::className();
        else
            return {};
    }
    static Value toValue(const std::optional<T>& v) { return v ? PropertyTraits<T>::toValue(*v) : Value(); }
    static std::optional<T> fromValue(const Value& v)
    {
        if (v.isNull())
            return std::nullopt;
        return PropertyTraits<T>::fromValue(v);
    }
};

// Arrays are "NSArray" properties; the element class follows from the element type
// (numbers are "NSNumber"). Elements keep their positions; a non-array reads as empty.
template <typename T> struct PropertyTraits<std::vector<T>> {
    static constexpr char typeCode = '@';
    static constexpr bool isArray = true;
    static std::string className() { return "NSArray"; }
    static std::string elementClassName()
    {
        if constexpr (requires { PropertyTraits<T>::className(); })
            return PropertyTraits<T>::className();
        else if constexpr (PropertyTraits<T>::typeCode != '@' && PropertyTraits<T>::typeCode != '{')
            return "NSNumber";
        else
            return {};
    }
    static Value toValue(const std::vector<T>& items)
    {
        std::vector<Value> values;
        values.reserve(items.size());
        for (const T& item : items)
            values.push_back(PropertyTraits<T>::toValue(item));
        return Value::array(std::move(values));
    }
    static std::vector<T> fromValue(const Value& v)
    {
        std::vector<T> items;
        items.reserve(v.arrayItems().size());
        for (const Value& item : v.arrayItems())
            items.push_back(PropertyTraits<T>::fromValue(item));
        return items;
    }
};

// Adjusts one property after it was added to a ClassBuilder.
class PropertyBuilder {
public:
    explicit PropertyBuilder(Property& property)
        : m_property(&property)
    {
    }
    // An array property whose elements are of the named class (also for Value properties).
    PropertyBuilder& arrayOf(std::string elementClassName, std::string arrayClassName = "NSArray");
    // The declared class of an object property ("NSDictionary" for a Value property).
    PropertyBuilder& ofClass(std::string className);
    // Custom accessor names in selector form ("isEnabled", "setEnabled:").
    PropertyBuilder& getterName(std::string name);
    PropertyBuilder& setterName(std::string name);
    // A different type code than the C++ type gives ('l' for a 32-bit long).
    PropertyBuilder& typeCode(char code);
    PropertyBuilder& structName(std::string name);
    Property& property() { return *m_property; }

private:
    Property* m_property;
};

// Collects the table of class C and registers it. Used by QV_DEFINE_CLASS; usable
// directly for types whose header cannot declare the class (then classOf() finds
// the class by the object's C++ type).
template <typename C> class ClassBuilder {
    static_assert(std::is_base_of_v<Object, C>, "runtime classes are platform::Object subclasses");

public:
    ClassBuilder(std::string name, std::string superclassName)
    {
        m_definition.name = std::move(name);
        m_definition.superclassName = std::move(superclassName);
        m_definition.type = &typeid(C);
        m_definition.instanceSize = sizeof(C);
        if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>)
            m_definition.factory = [] { return Ref<Object>(makeRef<C>()); };
    }

    // A read-write property. The getter and setter are member functions (of C or a
    // base) or callables taking (C&) and (C&, T); the type T comes from the getter.
    template <typename Getter, typename Setter> PropertyBuilder property(std::string name, Getter get, Setter set)
    {
        using T = std::remove_cvref_t<std::invoke_result_t<Getter&, C&>>;
        static_assert(std::is_invocable_v<Setter&, C&, T>, "the setter must accept the getter's type");
        Property& p = add<T>(std::move(name), get);
        p.setter = [set, key = p.name](Object& object, const Value& value) {
            std::invoke(set, detail::objectAs<C>(object, key), PropertyTraits<T>::fromValue(value));
        };
        return PropertyBuilder(p);
    }

    // A read-only property.
    template <typename Getter> PropertyBuilder property(std::string name, Getter get)
    {
        using T = std::remove_cvref_t<std::invoke_result_t<Getter&, C&>>;
        Property& p = add<T>(std::move(name), get);
        p.readOnly = true;
        return PropertyBuilder(p);
    }

    // A property described by hand (pointers, structures without traits).
    PropertyBuilder rawProperty(Property property)
    {
        m_properties.push_back(std::move(property));
        Property& p = m_properties.back();
        if (p.getterName.empty())
            p.getterName = p.name;
        if (p.setterName.empty())
            p.setterName = Property::defaultSetterName(p.name);
        p.readOnly = p.readOnly || !p.setter;
        return PropertyBuilder(p);
    }

    // An instance field, listed by debugging dumps: builder.field("m_count", &C::m_count).
    template <typename M, typename Owner> ClassBuilder& field(std::string name, M Owner::*member)
    {
        static_assert(std::is_base_of_v<Owner, C>, "the field must be a member of the class or a base");
        Field& f = m_definition.fields.emplace_back();
        f.name = std::move(name);
        f.typeCode = fieldTypeCode<M>();
        f.size = sizeof(M);
        f.offsetIn = [member](const Object& object) -> std::ptrdiff_t {
            const auto& typed = dynamic_cast<const C&>(object);
            const auto* start = static_cast<const char*>(dynamic_cast<const void*>(&object));
            return reinterpret_cast<const char*>(std::addressof(typed.*member)) - start;
        };
        return *this;
    }

    ClassBuilder& classOperation(std::string name, Class::Operation operation)
    {
        m_definition.operations.emplace_back(std::move(name), std::move(operation));
        return *this;
    }

    // Replaces the default factory (makeRef<C>() when C is default-constructible).
    ClassBuilder& factory(std::function<Ref<C>()> make)
    {
        if (make)
            m_definition.factory = [make = std::move(make)] { return Ref<Object>(make()); };
        else
            m_definition.factory = nullptr;
        return *this;
    }

    const Class* commit()
    {
        m_definition.properties.assign(
            std::make_move_iterator(m_properties.begin()), std::make_move_iterator(m_properties.end()));
        m_properties.clear();
        return Class::registerClass(std::move(m_definition));
    }

    // Registers C below Super after making sure Super is registered; `declare`
    // fills the table. This is what QV_DEFINE_CLASS expands to.
    template <typename Super> static const Class* build(std::string name, void (*declare)(ClassBuilder&))
    {
        static_assert(std::is_base_of_v<Super, C>, "the superclass must be a base of the class");
        std::string superclassName;
        if constexpr (detail::DeclaredClass<Super>)
            superclassName = Super::staticClass()->name();
        else
            superclassName = "NSObject";
        ClassBuilder builder(std::move(name), std::move(superclassName));
        declare(builder);
        return builder.commit();
    }

private:
    template <typename M> static std::string fieldTypeCode()
    {
        if constexpr (std::is_same_v<M, bool>)
            return "B";
        else if constexpr (std::is_integral_v<M> || std::is_enum_v<M> || std::is_floating_point_v<M>)
            return std::string(1, PropertyTraits<M>::typeCode);
        else if constexpr (std::is_pointer_v<M>)
            return "^";
        else if constexpr (requires { PropertyTraits<M>::typeCode; })
            return PropertyTraits<M>::typeCode == '@' ? "@" : "{";
        else
            return "{";
    }

    template <typename T, typename Getter> Property& add(std::string name, Getter get)
    {
        using Traits = PropertyTraits<T>;
        Property& p = m_properties.emplace_back();
        p.name = std::move(name);
        p.typeCode = Traits::typeCode;
        if constexpr (requires { Traits::className(); })
            p.objectClassName = Traits::className();
        if constexpr (requires { Traits::isArray; })
            p.isArray = Traits::isArray;
        if constexpr (requires { Traits::elementClassName(); })
            p.elementClassName = Traits::elementClassName();
        if constexpr (requires { Traits::structName(); })
            p.structName = Traits::structName();
        p.getterName = p.name;
        p.setterName = Property::defaultSetterName(p.name);
        p.getter = [get, key = p.name](const Object& object) {
            return Traits::toValue(std::invoke(get, detail::objectAs<C>(object, key)));
        };
        return p;
    }

    Class::Definition m_definition;
    std::deque<Property> m_properties; // stable while PropertyBuilders point into it
};

// Registers each class (and its superclasses) now; for start-up functions such as
// registerStoreClasses(). Registering again is harmless.
template <typename... Types> void registerClasses()
{
    (Types::staticClass(), ...);
}

} // namespace platform

// Inside the class body (first): the class's runtime name and its objectClass().
// Leaves the access at private, as at the start of a class body.
#define QV_DECLARE_CLASS(Type) QV_DECLARE_CLASS_NAMED(Type, #Type)
#define QV_DECLARE_CLASS_NAMED(Type, runtimeName)                                                                      \
public:                                                                                                                \
    static constexpr const char* runtimeClassName()                                                                    \
    {                                                                                                                  \
        return runtimeName;                                                                                            \
    }                                                                                                                  \
    /* Registers the class (superclasses first) on the first call. */                                                  \
    static const ::platform::Class* staticClass();                                                                     \
    const ::platform::Class* objectClass() const override                                                              \
    {                                                                                                                  \
        return staticClass();                                                                                          \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    static void declareRuntimeClass(::platform::ClassBuilder<Type>& builder);

// In the source file: QV_DEFINE_CLASS(Type, Superclass, builder) { builder.property(...); ... }
// Superclass is the C++ base the runtime class derives from (platform::Object for a root).
#define QV_DEFINE_CLASS(Type, Super, builderName)                                                                      \
    const ::platform::Class* Type::staticClass()                                                                       \
    {                                                                                                                  \
        static const ::platform::Class* const registered                                                               \
            = ::platform::ClassBuilder<Type>::build<Super>(Type::runtimeClassName(), &Type::declareRuntimeClass);      \
        return registered;                                                                                             \
    }                                                                                                                  \
    void Type::declareRuntimeClass([[maybe_unused]] ::platform::ClassBuilder<Type>& builderName)
