#pragma once

// The base of every game definition (a typed record of the downloaded definitions
// file) and the process-wide registries: definition classes by type name, and the
// definitions by type and identifier.
//
//   QVDefinitions::definitionSetup();                       // the classes, once
//   LGameDefinition::loadDefinitionsFromFile(path);          // the file, per load
//   Ref<QVTaskDef> task = QVTaskDef::definition("build_cottage");   // or none
//   LDefinitionProxy<QVAttachmentDef> a = QVAttachmentDef::proxyWithIdentifier("x");
//
// A definition class declares itself with QV_DECLARE_DEFINITION(Class, "TypeName")
// in its body and QV_DEFINE_DEFINITION(Class, Base) in its source; it reads its
// fields in an override of initWithDictionary after calling the base.
//
// Downloaded content never crashes the registry: an unknown type, a record that is
// not an object or has no identifier, a record its class refuses and a duplicate
// are logged and the load goes on; a validation pass after every load logs each
// reference that does not resolve. Main thread only.

#include "game/model/definitions/LDefinitionProxy.h"
#include "game/model/definitions/LGameDefinitionProtocol.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Error.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class LGameDefinition : public LGameDefinitionProtocol {
    QV_DECLARE_CLASS(LGameDefinition)
public:
    // Identifier to definition, for one type (looked up by string_view without copies).
    struct IdentifierHash {
        using is_transparent = void;
        size_t operator()(std::string_view identifier) const { return std::hash<std::string_view>()(identifier); }
    };
    using Table = std::unordered_map<std::string, Ref<LGameDefinition>, IdentifierHash, std::equal_to<>>;

    // One entry of the class registry: a type name and how to make its definitions.
    struct ClassEntry {
        std::string type;
        std::function<Ref<LGameDefinition>()> make;
    };
    template <typename T> static ClassEntry classEntry()
    {
        return { T::staticDefinitionType(), [] { return Ref<LGameDefinition>(makeRef<T>()); } };
    }

    // What one loadDefinitions call did.
    struct LoadSummary {
        size_t records = 0; // elements of the array
        size_t loaded = 0; // registered (replacements included)
        size_t replaced = 0; // registered over an earlier definition of the same type and identifier
        size_t skipped = 0; // not registered (logged)
        std::vector<platform::Error> findings; // the validation pass after the load
    };

    // Creation
    // A definition with that identifier and no properties.
    void initWithIdentifier(std::string identifier);
    // Takes "def_identifier" and keeps the whole record. A record of another
    // "def_type" than the class's is a programming error (assertion). Subclasses call
    // this first and read their fields after it; false refuses the record (the
    // subclass logs why) and the loader skips it.
    virtual bool initWithDictionary(const platform::Value& record);

    // The protocol
    const std::string& definitionIdentifier() const override { return m_identifier; }
    platform::Value definitionProperties() const override { return m_properties; }
    bool hasValidGameDefinition() const override { return true; }
    // Definitions holding references override validate to check them.
    void validate(std::vector<platform::Error>& errors) const override;
    void validate_context(std::vector<platform::Error>& errors, std::string_view context) const override;
    // "%@:%@" (type, identifier).
    std::string description() const override;
    // One field of the record (null when missing).
    const platform::Value& property(std::string_view key) const { return m_properties.get(key); }

    // Localized texts: the string-table key "type.identifier.field".
    std::string fullStringKey(std::string_view field) const;
    std::string localizedStringWithKey(std::string_view field) const;
    std::string localizedStringWithKey_replacementDict(std::string_view field, const platform::Value& dataSource) const;
    virtual bool hasLocalizedStringForKey(std::string_view field) const;

    // The class registry
    // Enters each class under its type name; a type already present is replaced.
    static void registerClasses(const std::vector<ClassEntry>& classes);
    // Forgets a class (tests stand in for classes of libraries above the model).
    static void removeClassForType(std::string_view type);
    static bool hasClassForType(std::string_view type);
    static std::vector<std::string> registeredClassTypes();

    // The definition registry
    // Enters one definition under its type and identifier, replacing an earlier one.
    static void registerDefinition(Ref<LGameDefinition> definition);
    // Registers every record of the array in order (see the class comment), then runs
    // validateAllDefinitions and logs each finding.
    static LoadSummary loadDefinitions(const platform::Value& records);
    // Reads a gzip (or plain) JSON array file and loads it. A file that cannot be
    // read, inflated or parsed, or whose root is not an array, is refused with an
    // error and the registry is not touched.
    static platform::Expected<LoadSummary> loadDefinitionsFromFile(const std::string& path);
    static void clearDefinitions();
    // Every registered definition's validate, type by type.
    static void validateAllDefinitions(std::vector<platform::Error>& errors);

    // Lookups (none when not registered). The lookup uses exactly the given type:
    // a base class's type does not find its subclasses' definitions.
    static Ref<LGameDefinition> definition_withType(std::string_view identifier, std::string_view type);
    // The same without taking a reference, for checks that only ask whether it exists.
    static const LGameDefinition* findDefinition(std::string_view identifier, std::string_view type);
    static const Table* allDefinitionsOfType(std::string_view type);
    // The types that have definitions now, in name order.
    static std::vector<std::string> registeredDefinitionTypes();
    template <typename T> static Ref<T> definitionOf(std::string_view identifier)
    {
        return dynamicRefCast<T>(definition_withType(identifier, T::staticDefinitionType()));
    }

    // Use the registry or the subclasses' factories; public for makeRef.
    LGameDefinition() = default;

protected:
    // Logs why the record is refused (type, identifier, reason) and returns false.
    static bool refuseRecord(const platform::Value& record, std::string_view reason);
    // Appends the proxy's error, naming this definition and the field, when it does
    // not resolve (the context text is only made then: validation runs after every load).
    void validateReference(
        std::vector<platform::Error>& errors, const LGameDefinitionProxy& proxy, std::string_view field) const;
    // A validation error for a lookup reference that names nothing.
    static platform::Error danglingLookupError(
        std::string_view context, std::string_view type, std::string_view identifier);

private:
    std::string m_identifier;
    platform::Value m_properties;
};

// Inside a definition class body (first): the type name only, for a class whose
// lookups answer differently (the reward definition falls back to a default one).
#define QV_DECLARE_DEFINITION_TYPE(Type, TypeName)                                                                     \
    QV_DECLARE_CLASS(Type)                                                                                             \
public:                                                                                                                \
    static const std::string& staticDefinitionType()                                                                   \
    {                                                                                                                  \
        static const std::string name = TypeName;                                                                      \
        return name;                                                                                                   \
    }                                                                                                                  \
    const std::string& definitionType() const override                                                                 \
    {                                                                                                                  \
        return staticDefinitionType();                                                                                 \
    }                                                                                                                  \
                                                                                                                       \
private:

// Inside a definition class body (first): the type name and the lookups of the
// class's own type.
#define QV_DECLARE_DEFINITION(Type, TypeName)                                                                          \
    QV_DECLARE_DEFINITION_TYPE(Type, TypeName)                                                                         \
public:                                                                                                                \
    static Ref<Type> definition(std::string_view identifier)                                                           \
    {                                                                                                                  \
        return definitionOf<Type>(identifier);                                                                         \
    }                                                                                                                  \
    static LDefinitionProxy<Type> proxyWithIdentifier(std::string identifier)                                          \
    {                                                                                                                  \
        return LDefinitionProxy<Type>::forIdentifier(std::move(identifier));                                           \
    }                                                                                                                  \
    static const Table* allDefinitions()                                                                               \
    {                                                                                                                  \
        return allDefinitionsOfType(staticDefinitionType());                                                           \
    }                                                                                                                  \
                                                                                                                       \
private:

// In the definition's source file.
#define QV_DEFINE_DEFINITION(Type, Super)                                                                              \
    QV_DEFINE_CLASS(Type, Super, builder)                                                                              \
    {                                                                                                                  \
        builder.classOperation("definitionType", [] { return ::platform::Value(Type::staticDefinitionType()); });      \
    }
