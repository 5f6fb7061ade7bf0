#pragma once

// What a definition and a lazy reference to one both answer: its type name and
// identifier, its record, whether it can be found, and the validation of the
// references it holds. Definitions and proxies are equal when type and identifier
// are, and hash alike, so sets may hold both kinds mixed.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LGameDefinitionProtocol : public platform::Object {
public:
    virtual const std::string& definitionType() const = 0;
    virtual const std::string& definitionIdentifier() const = 0;
    // The whole record as read ("def_type" and "def_identifier" included); null for
    // a proxy that has not loaded.
    virtual platform::Value definitionProperties() const = 0;
    virtual bool hasValidGameDefinition() const = 0;

    // Appends an error for every reference that does not resolve. `context` names
    // the holder in the message.
    virtual void validate(std::vector<platform::Error>& errors) const = 0;
    virtual void validate_context(std::vector<platform::Error>& errors, std::string_view context) const = 0;

    // Equal type names and identifiers, whichever kind either side is.
    bool isEqual(const LGameDefinitionProtocol& other) const;
    // Follows isEqual: the wrapping sum of the type's and the identifier's string hashes.
    uint32_t hash() const;
    static uint32_t hashForType_identifier(std::string_view type, std::string_view identifier);
    // The string hash used above (32-bit FNV-1a).
    static uint32_t stringHash(std::string_view text);
};

// For unordered containers of definitions and proxies mixed.
struct LGameDefinitionRefHash {
    size_t operator()(const Ref<LGameDefinitionProtocol>& definition) const
    {
        return definition ? definition->hash() : 0;
    }
};
struct LGameDefinitionRefEqual {
    bool operator()(const Ref<LGameDefinitionProtocol>& a, const Ref<LGameDefinitionProtocol>& b) const
    {
        if (!a || !b)
            return a.get() == b.get();
        return a->isEqual(*b);
    }
};
