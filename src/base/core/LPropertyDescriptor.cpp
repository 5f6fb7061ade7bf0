/*
 * Parses a property's attribute string into a descriptor, then uses that descriptor to store
 * archive values through the property's setter. Creation has a fixed order: parsing fills the type
 * code and the names, class resolution turns the class name into a class, and default accessor
 * names fill what is left. Storing branches on the type code: numbers are converted in place,
 * while objects and array elements are built by NSObject::objectWithArchiveInfo(). An unknown type
 * code or a missing setter is logged and leaves the object untouched.
 */
#include "base/core/LPropertyDescriptor.h"

#include "base/core/KeyValueLoading.h"
#include "base/core/LTrace.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Value.h"

#include <utility>
#include <vector>

Ref<LPropertyDescriptor> LPropertyDescriptor::initKey_classObject(std::string_view name, const platform::Class& cls)
{
    Ref<LPropertyDescriptor> descriptor = makeRef<LPropertyDescriptor>();
    descriptor->m_name = std::string(name);
    const platform::Property* property = cls.propertyNamed(name);
    if (!property) {
        // Store elements carry "class" to pick their element class; every object
        // answers "class", so the entry is taken and ignored.
        if (name == "class")
            return descriptor;
        LTrace("*** Unable to create property descriptor for %@ : %@", cls.name(), name);
        return {};
    }
    // Held as a bare pointer, so the class's property record must outlive this descriptor.
    descriptor->m_property = property;
    descriptor->parsePropertyAttributes(property->attributes());
    descriptor->resolveClasses(cls);
    // Defaults come after parsing, so they fill only names the attributes left out: "hidden" with
    // "GisHidden" keeps the getter "isHidden", without it the getter is "hidden".
    if (descriptor->m_getterName.empty())
        descriptor->m_getterName = descriptor->m_name;
    // This step does not look at m_readOnly; a property without a setter is turned away later,
    // when the Imp proves empty.
    if (descriptor->m_setterName.empty())
        descriptor->m_setterName = platform::Property::defaultSetterName(descriptor->m_name);
    return descriptor;
}

// Needs m_name and the parsed class name. For an array property "items", m_propClassName starts as
// "NSArray" and ends as the element class that the loading class answers for "items".
void LPropertyDescriptor::resolveClasses(const platform::Class& loadingClass)
{
    // Numbers, structs and objects declared without a class have no name to look up.
    if (m_propClassName.empty())
        return;
    // On failure the name stays set while m_propClass is null; storeObject() and storeArray() tell
    // this pair apart from a property that names no class.
    m_propClass = platform::Class::named(m_propClassName);
    if (!m_propClass) {
        LTrace("*** Unable to find class for name %@", m_propClassName);
        return;
    }
    if (!m_propClass->isSubclassOf("NSArray"))
        return;
    // An array is loaded element by element, as objects of its element class.
    m_isArray = true;
    m_propClassName = NSObject::classNameForArrayKey(loadingClass, m_name);
    // Cleared before the next exit, so that the array class is never taken for the element class.
    m_propClass = nullptr;
    if (m_propClassName.empty())
        return;
    m_propClass = platform::Class::named(m_propClassName);
    if (!m_propClass)
        LTrace("*** Unable to find class for name %@", m_propClassName);
}

// ---- Attribute strings: T<type>,<attribute>,...,V<field> ------------------------------

void LPropertyDescriptor::parsePropertyAttributes(std::string_view attributes)
{
    std::string_view cursor = attributes;
    if (!cursor.empty() && cursor.front() == 'T')
        cursor.remove_prefix(1);
    parseTypeName(cursor);
    parseAttributeSpecifiers(cursor);
}

// Reads the first section. From `@"NSString",R,V_name` it takes '@' and NSString, and the final
// skip leaves the cursor at `R,V_name`. A struct such as `{Point=ff}` gives only the name before
// '='.
void LPropertyDescriptor::parseTypeName(std::string_view& cursor)
{
    if (cursor.empty())
        return;
    m_dataType = cursor.front();
    cursor.remove_prefix(1);
    platform::Property type;
    type.typeCode = m_dataType;
    if (m_dataType == '@' && !cursor.empty() && cursor.front() == '"') {
        cursor.remove_prefix(1);
        m_propClassName = parseName_withTerminator(cursor, '"');
    } else if (m_dataType == '{') {
        type.structName = parseName_withTerminator(cursor, '=');
    }
    m_typeName = type.typeName();
    skipToEndOfSection(cursor);
}

// Stops at 'V', the field name, which nothing here uses. Each case must consume its section
// together with the comma, or the next pass would read a letter inside a name as an attribute.
// With `R,GisOn,V_on` it sets m_readOnly, then the getter "isOn", and ends at 'V'.
void LPropertyDescriptor::parseAttributeSpecifiers(std::string_view& cursor)
{
    while (!cursor.empty() && cursor.front() != 'V') {
        char attribute = cursor.front();
        cursor.remove_prefix(1);
        switch (attribute) {
        case 'G':
            m_getterName = parseName_withTerminator(cursor, ',');
            break;
        case 'S':
            m_setterName = parseName_withTerminator(cursor, ',');
            break;
        case 'R':
            m_readOnly = true;
            skipToEndOfSection(cursor);
            break;
        default:
            skipToEndOfSection(cursor);
            break;
        }
    }
}

std::string LPropertyDescriptor::parseName_withTerminator(std::string_view& cursor, char terminator)
{
    size_t end = cursor.find(terminator);
    std::string name(cursor.substr(0, end));
    // A missing terminator is handled apart because npos + 1 wraps to 0, which would leave the
    // cursor where it was and have the same text parsed again.
    cursor.remove_prefix(end == std::string_view::npos ? cursor.size() : end + 1);
    return name;
}

void LPropertyDescriptor::skipToEndOfSection(std::string_view& cursor)
{
    size_t comma = cursor.find(',');
    cursor.remove_prefix(comma == std::string_view::npos ? cursor.size() : comma + 1);
}

// ---- Storing ------------------------------------------------------------------------

void LPropertyDescriptor::setValue_forObject(const platform::Value& value, platform::Object& object) const
{
    // The descriptor for "class" leaves here: it has no setter name and its type code is still 0,
    // which the switch below would log as unrecognized.
    if (!hasSetter())
        return;
    const Imp* imp = m_property && m_property->setter ? &m_property->setter : nullptr;
    setValue_forObject_withImp(value, object, imp);
}

void LPropertyDescriptor::setValue_forObject_withImp(
    const platform::Value& value, platform::Object& object, const Imp* imp) const
{
    platform::Value converted;
    switch (m_dataType) {
    // Objects skip the conversion because their helpers may decide not to call the setter at all.
    case '@':
        break;
    // The narrow signed types share the int conversion, so the setter receives an int value for
    // each of them.
    case 'c':
    case 's':
    case 'i':
    case 'l':
        converted = platform::Value(value.intValue());
        break;
    case 'I':
    case 'L':
        converted = platform::Value(value.unsignedIntValue());
        break;
    case 'q':
        converted = platform::Value(value.longLongValue());
        break;
    case 'Q':
        converted = platform::Value(value.unsignedLongLongValue());
        break;
    case 'f':
        converted = platform::Value(value.floatValue());
        break;
    case 'd':
        converted = platform::Value(value.doubleValue());
        break;
    // Structs end here too, since '{' has no case; the return comes before any setter is called.
    default:
        LTrace("Unrecognized data type: %c", m_dataType);
        return;
    }
    // A read-only property has no setter to call: the entry is dropped.
    if (!imp || !*imp) {
        LTrace("%@ does not respond to \"%s\"", platform::classOf(object).name(), m_setterName);
        return;
    }
    if (m_dataType != '@')
        (*imp)(object, converted);
    else if (m_isArray)
        storeArray(value, object, *imp);
    else
        storeObject(value, object, *imp);
}

// A property without a class name gets the archive value as it is. With a resolved class, a result
// of nullopt leaves the old value in place, while a made value that is null is still stored.
void LPropertyDescriptor::storeObject(const platform::Value& value, platform::Object& object, const Imp& imp) const
{
    if (m_propClassName.empty()) {
        imp(object, value);
        return;
    }
    if (!m_propClass) {
        // The class was named but not found: the property is set to null rather than handed raw
        // archive data in place of an object of that class.
        imp(object, platform::Value());
        return;
    }
    std::optional<platform::Value> made = NSObject::objectWithArchiveInfo(*m_propClass, value);
    if (made)
        imp(object, *made);
}

// Null clears the property, whereas a value of another type is logged and leaves it unchanged.
void LPropertyDescriptor::storeArray(const platform::Value& value, platform::Object& object, const Imp& imp) const
{
    if (value.isNull()) {
        imp(object, platform::Value());
        return;
    }
    if (!value.isArray()) {
        LTrace("*** Expected an array for %@ of class %@, not %s", m_name, platform::classOf(object).name(),
            platform::Value::typeName(value.type()));
        return;
    }
    std::vector<platform::Value> items;
    items.reserve(value.size());
    for (const platform::Value& element : value.arrayItems()) {
        if (!m_propClass) {
            // Without an element class the elements are taken as they are; a named
            // class that does not exist was reported when the descriptor was made.
            if (m_propClassName.empty())
                items.push_back(element);
            continue;
        }
        // An element that cannot be made is left out rather than stored as none.
        std::optional<platform::Value> made = NSObject::objectWithArchiveInfo(*m_propClass, element);
        // Dropped elements close the gap: if the second of three cannot be made, the third moves
        // to index 1, so positions need not match the archive.
        if (made && !made->isNull())
            items.push_back(std::move(*made));
    }
    // The setter runs even when no element survived, which stores an empty array and not null.
    imp(object, platform::Value::array(std::move(items)));
}
