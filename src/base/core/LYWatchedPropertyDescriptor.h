#pragma once

// One watched property of a watched class: its type and accessor names, and the
// wrappers installed for it in the class's watching variant.

#include "platform/foundation/Class.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <string>

class LYWatchedClassDescriptor;

class LYWatchedPropertyDescriptor : public platform::Object {
public:
    static Ref<LYWatchedPropertyDescriptor> initPropertyRecord_classDescriptor_options(
        const platform::Property& property, LYWatchedClassDescriptor& classDescriptor, uint32_t options);

    // The readable type of a type code and structure name; empty for types without wrappers.
    static std::string typeNameFor(char typeCode, const std::string& structName);

    const std::string& name() const { return m_name; }
    char dataType() const { return m_dataType; }
    const std::string& typeName() const { return m_typeName; }
    const std::string& className() const { return m_className; }
    bool isReadOnly() const { return m_isReadOnly; }
    bool isCollection() const { return m_isCollection; }
    const std::string& getterName() const { return m_getterName; }
    const std::string& setterName() const { return m_setterName; }
    // The installed wrappers' names; empty when none is installed.
    const std::string& getterOverride() const { return m_getterOverride; }
    const std::string& setterOverride() const { return m_setterOverride; }
    LYWatchedClassDescriptor* classDescriptor() const { return m_classDescriptor; }
    uint32_t options() const { return m_options; }

    // The wrapper names the options ask for; empty when none applies.
    std::string getterOverrideName() const;
    std::string setterOverrideName() const;
    // Adds options; the wrappers then installed follow the new names.
    void updateOptions(uint32_t options);

    // The property of the watching variant: the class's own accessors wrapped with hooks.
    // Empty when no wrapper applies.
    std::optional<platform::Property> wrappedProperty() const;

    explicit LYWatchedPropertyDescriptor(const platform::Property& property);

private:
    void installOverrides();

    platform::Property m_original;
    std::string m_name;
    char m_dataType = '@';
    std::string m_typeName;
    std::string m_className;
    bool m_isReadOnly = false;
    bool m_isCollection = false;
    std::string m_getterName;
    std::string m_setterName;
    std::string m_getterOverride;
    std::string m_setterOverride;
    LYWatchedClassDescriptor* m_classDescriptor = nullptr; // owns this descriptor
    uint32_t m_options = 0;
};
