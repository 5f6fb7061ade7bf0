/*
 * Describes one property and builds the accessors that put hooks around the original ones. The
 * type code is first turned into a readable type name, and an empty name turns wrapping off
 * altogether. The type name and the options then determine the override names, which work as
 * switches: the accessors from wrappedProperty read them on each call and go straight to the
 * original accessor while the name is empty. Options added later therefore take effect in a
 * variant that is already registered.
 */
#include "base/core/LYWatchedPropertyDescriptor.h"

#include "base/core/LYWatchedClassDescriptor.h"
#include "base/core/NSObjectPropertyWatching.h"
#include "platform/foundation/Format.h"

namespace {

bool hasWrapperForStruct(const std::string& name)
{
    return name == "CGRect" || name == "CGPoint" || name == "CGSize" || name == "CGAffineTransform";
}

} // namespace

// Codes outside the table, and structures other than the four listed above, give an empty string,
// which callers treat as "no wrapper".
std::string LYWatchedPropertyDescriptor::typeNameFor(char typeCode, const std::string& structName)
{
    switch (typeCode) {
    case '@':
        return "id";
    case 'I':
        return "uint32_t";
    case 'Q':
        return "uint64_t";
    case '^':
        return "voidPtr";
    case 'c':
        return "char";
    case 'd':
        return "double";
    case 'f':
        return "float";
    case 'i':
        return "int32_t";
    case 'l':
        return "long";
    case 'q':
        return "int64_t";
    case 's':
        return "short";
    case '{':
        return hasWrapperForStruct(structName) ? structName : std::string();
    default:
        return {};
    }
}

Ref<LYWatchedPropertyDescriptor> LYWatchedPropertyDescriptor::initPropertyRecord_classDescriptor_options(
    const platform::Property& property, LYWatchedClassDescriptor& classDescriptor, uint32_t options)
{
    Ref<LYWatchedPropertyDescriptor> descriptor = makeRef<LYWatchedPropertyDescriptor>(property);
    descriptor->m_classDescriptor = &classDescriptor;
    descriptor->m_options = options;
    // Must follow the assignment of m_options, since the override names are computed from it.
    descriptor->installOverrides();
    return descriptor;
}

// Missing accessor names are filled in here: the getter falls back to the property name and the
// setter to the platform's default setter name.
LYWatchedPropertyDescriptor::LYWatchedPropertyDescriptor(const platform::Property& property)
    : m_original(property)
    , m_name(property.name)
    , m_dataType(property.typeCode)
    , m_typeName(typeNameFor(property.typeCode, property.structName))
    , m_className(property.objectClassName)
    , m_isReadOnly(property.readOnly)
    , m_getterName(property.getterName.empty() ? property.name : property.getterName)
    , m_setterName(
          property.setterName.empty() ? platform::Property::defaultSetterName(property.name) : property.setterName)
{
    // Arrays are the platform's collection; the declared class decides, not the values held.
    m_isCollection
        = property.isArray || property.objectClassName == "NSArray" || property.objectClassName == "NSMutableArray";
}

std::string LYWatchedPropertyDescriptor::getterOverrideName() const
{
    if (m_typeName.empty() || !(m_options & LYWatchReadWrapping))
        return {};
    // A property of type code 'd' gives _readWatched_doubleProperty.
    return platform::stringWithFormat("_readWatched_%@Property", m_typeName);
}

std::string LYWatchedPropertyDescriptor::setterOverrideName() const
{
    if (m_typeName.empty() || m_isReadOnly || !(m_options & LYWatchWriteWrapping))
        return {};
    bool delegated = (m_options & LYWatchDelegated) != 0;
    // Collections are tested before plain objects because an array property can also have the type
    // name "id" and would otherwise get the object wrapper.
    if (m_isCollection)
        return delegated ? "writeDelegatedCollectionProperty:" : "writeCollectionProperty:";
    // Delegation matters only for objects and collections; a delegated double still gets
    // _writeWatched_doubleProperty:.
    if (delegated && m_typeName == "id")
        return "writeDelegatedObjectProperty:";
    return platform::stringWithFormat("_writeWatched_%@Property:", m_typeName);
}

void LYWatchedPropertyDescriptor::updateOptions(uint32_t options)
{
    m_options |= options;
    installOverrides();
}

void LYWatchedPropertyDescriptor::installOverrides()
{
    m_getterOverride = getterOverrideName();
    m_setterOverride = setterOverrideName();
}

std::optional<platform::Property> LYWatchedPropertyDescriptor::wrappedProperty() const
{
    if (m_typeName.empty())
        return std::nullopt;
    // Starts from a full copy, so whatever is not replaced below, such as the setter of a
    // read-only property, stays as declared.
    platform::Property wrapped = m_original;
    const LYWatchedPropertyDescriptor* self = this; // descriptors live until the process ends
    wrapped.getter = [self](const platform::Object& object) {
        if (self->m_getterOverride.empty())
            return self->m_original.getter(object);
        LYPropertyWatching::callWillRead(object, self->m_getterName);
        // The value is fetched between the two hooks and kept, so the caller gets what was read
        // before callDidRead ran.
        platform::Value value = self->m_original.getter(object);
        LYPropertyWatching::callDidRead(object, self->m_getterName);
        return value;
    };
    if (!m_isReadOnly && m_original.setter) {
        wrapped.setter = [self](platform::Object& object, const platform::Value& value) {
            const std::string& wrapper = self->m_setterOverride;
            if (wrapper.empty()) {
                self->m_original.setter(object, value);
                return;
            }
            // Holds the object for the whole sequence, because a hook or the setter may release
            // the last other reference while callDidChange still needs it.
            Ref<platform::Object> protect(&object);
            LYPropertyWatching::callWillChange(object, self->m_setterName);
            // The prefix covers both delegated wrappers, object and collection. This has to run
            // before the setter, while the getter still returns the old value, and it uses the
            // original getter so that no read hooks fire.
            if (wrapper.starts_with("writeDelegated"))
                LYPropertyWatching::moveWatching(object, self->m_original.getter(object), value);
            self->m_original.setter(object, value);
            LYPropertyWatching::callDidChange(object, self->m_setterName);
        };
    }
    return wrapped;
}
