/*
 * Keeps the table of runtime classes and answers questions about them: lookup by name or C++ type,
 * inheritance, properties, class operations and key-value access to objects. A Definition is moved
 * into an immutable Class while the registry's lock is held, and its superclass has to be in the
 * table already. Later lookups start at one Class and climb the m_superclass links, so the nearest
 * declaration wins. The free functions at the end first find an object's class through classOf,
 * then run the accessor stored in the matching property.
 */
#include "platform/foundation/Class.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>

namespace platform {

// The process-wide table. Classes are registered at start-up (or on first use of a
// declared class) and read from any thread; they are never removed, so the Class
// pointers handed out stay valid for the whole run.
class ClassRegistry {
public:
    static ClassRegistry& shared()
    {
        // Never destroyed: objects may ask for their class during static destruction.
        static ClassRegistry* registry = new ClassRegistry;
        return *registry;
    }

    // Registers one class under the exclusive lock and returns a pointer to the stored object. The
    // Class constructor runs while the lock is held, so it must not look up other classes: the
    // mutex is not recursive.
    const Class* add(Class::Definition&& definition)
    {
        std::unique_lock lock(m_mutex);
        QV_ASSERT(!definition.name.empty(), "a class needs a name");
        QV_ASSERT(m_byName.find(definition.name) == m_byName.end(), "class %s registered twice", definition.name);
        const Class* superclass = nullptr;
        if (!definition.superclassName.empty()) {
            auto found = m_byName.find(definition.superclassName);
            QV_ASSERT(found != m_byName.end(), "superclass %s of %s is not registered", definition.superclassName,
                definition.name);
            superclass = found->second.get();
        }
        // Copied out before the move below, since the constructor empties the definition while the
        // type and name are still needed as keys.
        const std::type_info* type = definition.type;
        std::string name = definition.name;
        // Uses plain new because the constructor is private: ClassRegistry is a friend,
        // std::make_unique is not.
        auto cls = std::unique_ptr<Class>(new Class(std::move(definition), superclass));
        const Class* result = cls.get();
        m_byName.emplace(std::move(name), std::move(cls));
        // emplace keeps the existing entry, so if two classes give the same C++ type, the first
        // one registered is what forType finds.
        if (type)
            m_byType.emplace(std::type_index(*type), result);
        return result;
    }

    const Class* named(std::string_view name) const
    {
        std::shared_lock lock(m_mutex);
        auto found = m_byName.find(name);
        return found == m_byName.end() ? nullptr : found->second.get();
    }

    // Matches the exact C++ type, with no search through its bases. An object of an unregistered
    // C++ subclass is therefore not found here, and classOf falls back to the root.
    const Class* forType(const std::type_info& type) const
    {
        std::shared_lock lock(m_mutex);
        auto found = m_byType.find(std::type_index(type));
        return found == m_byType.end() ? nullptr : found->second;
    }

    // Needs no lock: m_root is set while the registry is being constructed and does not change
    // afterwards.
    const Class& root() const { return *m_root; }

private:
    ClassRegistry() { registerBuiltins(); }

    // The names content uses for plain values. They describe Value kinds and make no
    // objects; the archive loader handles them itself.
    void registerBuiltins()
    {
        // Calls add on this instance directly. Going through shared() here would re-enter the
        // initialisation of its static, which is still running. Order matters in the calls below,
        // as each superclass must come before the classes that name it.
        auto value = [this](const char* name, const char* superclassName) {
            Class::Definition definition;
            definition.name = name;
            definition.superclassName = superclassName;
            definition.valueClass = true;
            add(std::move(definition));
        };
        Class::Definition root;
        root.name = "NSObject";
        m_root = add(std::move(root));
        value("NSString", "NSObject");
        value("NSMutableString", "NSString");
        value("NSNumber", "NSObject");
        value("NSArray", "NSObject");
        value("NSMutableArray", "NSArray");
        value("NSDictionary", "NSObject");
        value("NSMutableDictionary", "NSDictionary");
        value("NSDate", "NSObject");
        value("NSData", "NSObject");
        value("NSMutableData", "NSData");
    }

    mutable std::shared_mutex m_mutex;
    // Owns the classes; m_byType and m_root point into it. std::less<> allows lookup by
    // string_view without building a string.
    std::map<std::string, std::unique_ptr<Class>, std::less<>> m_byName;
    std::unordered_map<std::type_index, const Class*> m_byType;
    const Class* m_root = nullptr;
};

namespace {

// Changes a leading ASCII lower-case letter and nothing else: "itemIds" becomes "ItemIds", while
// "_id" and empty text stay as they are.
std::string capitalized(std::string_view name)
{
    std::string result(name);
    if (!result.empty() && result[0] >= 'a' && result[0] <= 'z')
        result[0] = static_cast<char>(result[0] - 'a' + 'A');
    return result;
}

std::string arrayOperationName(std::string_view propertyName)
{
    return "classNameFor" + capitalized(propertyName);
}

} // namespace

// ---- Property ----------------------------------------------------------------------

std::string Property::defaultSetterName(std::string_view propertyName)
{
    return "set" + capitalized(propertyName) + ":";
}

// Maps the type code to a readable name. bool properties share the code 'c', so they too read
// "char"; a code without a case gives empty text.
std::string Property::typeName() const
{
    switch (typeCode) {
    case '@':
        return "id";
    case 'c':
        return "char";
    case 's':
        return "short";
    case 'i':
        return "int32_t";
    case 'l':
        return "long";
    case 'q':
        return "int64_t";
    case 'I':
        return "uint32_t";
    case 'Q':
        return "uint64_t";
    case 'f':
        return "float";
    case 'd':
        return "double";
    case '^':
        return "voidPtr";
    case '{':
        return structName;
    default:
        return {};
    }
}

const Class* Property::objectClass() const
{
    return objectClassName.empty() ? nullptr : Class::named(objectClassName);
}

const Class* Property::elementClass() const
{
    return elementClassName.empty() ? nullptr : Class::named(elementClassName);
}

// For example, an array property "itemIds" with default accessors gives T@"NSArray",V_itemIds, and
// a read-only "frame" of structure CGRect gives T{CGRect=},R,V_frame. The opening brace of a
// structure comes from the type code itself, and its members are not spelled out.
std::string Property::attributes() const
{
    std::string text = "T";
    text += typeCode;
    if (typeCode == '@' && !objectClassName.empty())
        text += "\"" + objectClassName + "\"";
    else if (typeCode == '{')
        text += structName + "=}";
    if (readOnly)
        text += ",R";
    if (hasCustomGetter())
        text += ",G" + getterName;
    if (hasCustomSetter())
        text += ",S" + setterName;
    text += ",V_" + name;
    return text;
}

// ---- PropertyBuilder ---------------------------------------------------------------

PropertyBuilder& PropertyBuilder::arrayOf(std::string elementClassName, std::string arrayClassName)
{
    m_property->typeCode = '@';
    m_property->isArray = true;
    m_property->objectClassName = std::move(arrayClassName);
    m_property->elementClassName = std::move(elementClassName);
    return *this;
}

PropertyBuilder& PropertyBuilder::ofClass(std::string className)
{
    m_property->objectClassName = std::move(className);
    return *this;
}

PropertyBuilder& PropertyBuilder::getterName(std::string name)
{
    m_property->getterName = std::move(name);
    return *this;
}

PropertyBuilder& PropertyBuilder::setterName(std::string name)
{
    m_property->setterName = std::move(name);
    return *this;
}

PropertyBuilder& PropertyBuilder::typeCode(char code)
{
    m_property->typeCode = code;
    return *this;
}

PropertyBuilder& PropertyBuilder::structName(std::string name)
{
    m_property->structName = std::move(name);
    return *this;
}

// Booleans are tested ahead of numbers so that they give "1" or "0". Null, arrays and objects end
// up as empty text.
std::string PropertyTraits<std::string>::fromValue(const Value& v)
{
    if (v.isString())
        return v.stringValue();
    if (v.isBool())
        return v.boolValue() ? "1" : "0";
    if (v.isNumber())
        return v.description();
    return {};
}

// ---- Class -------------------------------------------------------------------------

Class::Class(Definition&& definition, const Class* superclass)
    : m_name(std::move(definition.name))
    , m_superclass(superclass)
    , m_factory(std::move(definition.factory))
    , m_properties(std::move(definition.properties))
    , m_valueClass(definition.valueClass)
    , m_instanceSize(definition.instanceSize)
    , m_fields(std::move(definition.fields))
{
    // The index holds positions in m_properties, which is not modified after construction, so the
    // Property pointers handed out by lookups stay valid as long as the class does.
    for (size_t i = 0; i < m_properties.size(); ++i) {
        bool fresh = m_propertyIndex.emplace(m_properties[i].name, i).second;
        QV_ASSERT(fresh, "property %s declared twice in class %s", m_properties[i].name, m_name);
    }
    for (auto& [name, operation] : definition.operations)
        m_operations.insert_or_assign(name, std::move(operation));
    // Array properties answer their element class the way archive loading asks for it.
    for (const Property& property : m_properties) {
        if (!property.isArray || property.elementClassName.empty())
            continue;
        std::string elementClassName = property.elementClassName;
        // try_emplace leaves an operation from the definition in place, which is why those are
        // inserted first. The lambda holds its own copy of the name.
        m_operations.try_emplace(
            arrayOperationName(property.name), [elementClassName] { return Value(elementClassName); });
    }
}

const Class* Class::registerClass(Definition definition)
{
    return ClassRegistry::shared().add(std::move(definition));
}

// Leaves type null and instanceSize 0, so classOf cannot find such a class by C++ type; its
// objects have to report it through objectClass().
const Class* Class::registerClass(
    std::string name, std::string superclassName, Factory factory, std::vector<Property> properties)
{
    Definition definition;
    definition.name = std::move(name);
    definition.superclassName = std::move(superclassName);
    definition.factory = std::move(factory);
    definition.properties = std::move(properties);
    return registerClass(std::move(definition));
}

const Class* Class::named(std::string_view name)
{
    return ClassRegistry::shared().named(name);
}

// Comparing addresses is enough, since the registry holds one Class per name.
bool Class::isSubclassOf(const Class& other) const
{
    for (const Class* cls = this; cls; cls = cls->m_superclass) {
        if (cls == &other)
            return true;
    }
    return false;
}

bool Class::isSubclassOf(std::string_view className) const
{
    for (const Class* cls = this; cls; cls = cls->m_superclass) {
        if (cls->m_name == className)
            return true;
    }
    return false;
}

// The factory is not inherited: a class without its own gives an empty Ref even if its superclass
// can create objects.
Ref<Object> Class::create() const
{
    return m_factory ? m_factory() : Ref<Object>();
}

const Property* Class::propertyNamed(std::string_view name) const
{
    for (const Class* cls = this; cls; cls = cls->m_superclass) {
        auto found = cls->m_propertyIndex.find(name);
        if (found != cls->m_propertyIndex.end())
            return &cls->m_properties[found->second];
    }
    return nullptr;
}

// A property redeclared in a subclass appears twice, the superclass's entry first, whereas
// propertyNamed returns just the subclass's.
std::vector<const Property*> Class::allProperties() const
{
    std::vector<const Property*> result;
    if (m_superclass)
        result = m_superclass->allProperties();
    for (const Property& property : m_properties)
        result.push_back(&property);
    return result;
}

const Class::Operation* Class::classOperation(std::string_view name) const
{
    for (const Class* cls = this; cls; cls = cls->m_superclass) {
        auto found = cls->m_operations.find(name);
        if (found != cls->m_operations.end())
            return &found->second;
    }
    return nullptr;
}

// For "itemIds" this runs the operation "classNameForItemIds". The search climbs the superclasses,
// so a subclass can replace the answer by defining that operation itself.
std::string Class::classNameForArrayKey(std::string_view propertyName) const
{
    const Operation* operation = classOperation(arrayOperationName(propertyName));
    return operation ? (*operation)().stringValue() : std::string();
}

// ---- Objects -----------------------------------------------------------------------

const Class& classOf(const Object& object)
{
    if (const Class* cls = object.objectClass())
        return *cls;
    // typeid on a reference to a polymorphic object gives its dynamic type, so this finds the
    // class of the real object and not of the static type Object.
    if (const Class* cls = ClassRegistry::shared().forType(typeid(object)))
        return *cls;
    return ClassRegistry::shared().root();
}

// nullopt means there is no readable property, which differs from a property whose value is null:
// that comes back as a Value.
std::optional<Value> valueForKey(const Object& object, std::string_view key)
{
    const Property* property = classOf(object).propertyNamed(key);
    if (!property || !property->getter)
        return std::nullopt;
    return property->getter(object);
}

// True means that the setter ran, not that the value had a fitting kind; conversion happens inside
// the setter. Writability is decided by the presence of a setter, not by the readOnly flag.
bool setValueForKey(Object& object, std::string_view key, const Value& value)
{
    const Property* property = classOf(object).propertyNamed(key);
    if (!property || !property->setter)
        return false;
    property->setter(object, value);
    return true;
}

std::string describeForFormat(const Class& cls)
{
    return cls.name();
}

std::string describeForFormat(const Class* cls)
{
    return cls ? cls->name() : std::string("(null)");
}

} // namespace platform
