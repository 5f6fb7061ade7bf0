#pragma once

// A lazy reference to a definition by type and identifier. Type and identifier
// answer at once; the definition is looked up on first use and kept (once: a
// definition registered or replaced later is not seen). A proxy whose definition
// is missing raises LGameDefinitionNotFoundException on use, every time; test it
// first with hasValidGameDefinition. LDefinitionProxy<T> is the typed handle that
// code holds.

#include "base/core/LBulkAllocation.h"
#include "game/model/definitions/LGameDefinitionProtocol.h"

#include <memory>
#include <string>
#include <string_view>

class LGameDefinition;

// The name of the exception (a platform::NamedException) a failed proxy raises.
inline constexpr const char* LGameDefinitionNotFoundException = "LGameDefinitionNotFoundException";

class LGameDefinitionProxy final : public LGameDefinitionProtocol {
    QV_BULK_ALLOCATED
public:
    static Ref<LGameDefinitionProxy> proxyForType_andIdentifier(std::string type, std::string identifier);
    // The same from texts read in place (a saved game makes thousands): each copied once.
    static Ref<LGameDefinitionProxy> proxyForType_andIdentifierViews(
        std::string_view type, std::string_view identifier);
    static Ref<LGameDefinitionProxy> initForType_andIdentifier(std::string type, std::string identifier)
    {
        return proxyForType_andIdentifier(std::move(type), std::move(identifier));
    }

    // The protocol: type and identifier never load.
    const std::string& definitionType() const override { return *m_type; }
    const std::string& definitionIdentifier() const override { return m_identifier; }
    // The loaded definition's record; null while not loaded.
    platform::Value definitionProperties() const override;
    // Whether the registry holds the definition now (asked each time; never loads).
    bool hasValidGameDefinition() const override;
    void validate(std::vector<platform::Error>& errors) const override;
    // Appends "<context>: <description> does not point to a valid LGameDefinition"
    // (code 0) when the definition is missing.
    void validate_context(std::vector<platform::Error>& errors, std::string_view context) const override;
    // "<LGameDefinitionProxy (type, identifier)>".
    std::string description() const override;

    // Loading
    // Looks the definition up once; raises LGameDefinitionNotFoundException ("Failed
    // to load definition type.identifier") when it is missing.
    void load();
    bool attemptedLoad() const { return m_attemptedLoad; }
    // The definition, loading on first use; raises when it cannot be had.
    Ref<LGameDefinition> definition();

    // Use the factories; public for makeRef.
    LGameDefinitionProxy(std::string type, std::string identifier);
    LGameDefinitionProxy(std::string_view type, std::string_view identifier);
    ~LGameDefinitionProxy() override;

private:
    [[noreturn]] void raiseNotFound() const;

    // A game names a few dozen definition types over and over: each proxy points at the
    // one shared copy of its type's name (see sharedTypeName), or, once the shared names
    // are too many (names from a damaged file), at a copy of its own.
    const std::string* m_type;
    std::unique_ptr<const std::string> m_ownType;
    std::string m_identifier;
    bool m_attemptedLoad = false;
    Ref<LGameDefinition> m_definition;
};
