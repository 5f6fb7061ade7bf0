#pragma once

// What key-value loading knows of one declared property of one class: its type
// code, the class of its objects (or of its array's elements) and its accessors,
// read once from the property's attribute string and kept for the process.

#include "platform/foundation/Object.h"

#include <functional>
#include <string>
#include <string_view>

namespace platform {
class Class;
class Value;
struct Property;
} // namespace platform

class LPropertyDescriptor : public platform::Object {
public:
    // A setter's implementation, as the class runtime gives it.
    using Imp = std::function<void(platform::Object&, const platform::Value&)>;

    // Creation. None (after a log line) when the class declares no property of that
    // name; for "class" an empty descriptor without a setter, so that entry is ignored.
    static Ref<LPropertyDescriptor> initKey_classObject(std::string_view name, const platform::Class& cls);

    // Storing: converts the archive value to the property's type and calls the setter.
    void setValue_forObject(const platform::Value& value, platform::Object& object) const;
    // `imp` is null when the object's class does not implement the setter.
    void setValue_forObject_withImp(const platform::Value& value, platform::Object& object, const Imp* imp) const;

    // The attribute parser's steps; each advances `cursor` past what it read.
    void parsePropertyAttributes(std::string_view attributes);
    void parseTypeName(std::string_view& cursor);
    void parseAttributeSpecifiers(std::string_view& cursor);
    // The text up to the terminator (or the end); the terminator is consumed.
    static std::string parseName_withTerminator(std::string_view& cursor, char terminator);
    // Moves past the next comma (or to the end).
    static void skipToEndOfSection(std::string_view& cursor);

    // Description
    const std::string& name() const { return m_name; }
    char dataType() const { return m_dataType; }
    const std::string& typeName() const { return m_typeName; }
    // The declared class of an object property, or the element class of an array.
    const std::string& propClassName() const { return m_propClassName; }
    void setPropClassName(std::string name) { m_propClassName = std::move(name); }
    const platform::Class* propClass() const { return m_propClass; }
    const std::string& getterName() const { return m_getterName; }
    void setGetterName(std::string name) { m_getterName = std::move(name); }
    const std::string& setterName() const { return m_setterName; }
    bool hasSetter() const { return !m_setterName.empty(); }
    bool isReadOnly() const { return m_readOnly; }
    bool isArray() const { return m_isArray; }

    // Use initKey_classObject(); public for makeRef.
    LPropertyDescriptor() = default;

private:
    void storeObject(const platform::Value& value, platform::Object& object, const Imp& imp) const;
    void storeArray(const platform::Value& value, platform::Object& object, const Imp& imp) const;
    void resolveClasses(const platform::Class& loadingClass);

    std::string m_name;
    char m_dataType = 0;
    std::string m_typeName;
    std::string m_propClassName;
    const platform::Class* m_propClass = nullptr;
    std::string m_getterName;
    std::string m_setterName;
    bool m_readOnly = false;
    bool m_isArray = false;
    // The declared property whose setter stores the values; null for "class".
    const platform::Property* m_property = nullptr;
};
