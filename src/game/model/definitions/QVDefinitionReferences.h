#pragma once

// Validation of references to definition types that may not be built yet: a
// reference is checked only when its type has a registered class, so that content for
// a later subsystem never fails the load of an earlier one.

#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "platform/foundation/Format.h"

#include <string_view>
#include <vector>

namespace QVDefinitionReferences {

// A finding when the (type, identifier) reference does not resolve. An empty
// identifier is "not named" and never a finding.
inline void check(std::vector<platform::Error>& errors, const LGameDefinition& owner, std::string_view type,
    std::string_view identifier, std::string_view field)
{
    if (identifier.empty() || !LGameDefinition::hasClassForType(type)
        || LGameDefinition::findDefinition(identifier, type))
        return;
    errors.emplace_back(platform::stringWithFormat("%@ %@: %@:%@ does not point to a valid LGameDefinition",
                            owner.description(), field, type, identifier),
        0);
}

// The same for a reference the definition cannot do without: not naming one is a finding too.
inline void require(std::vector<platform::Error>& errors, const LGameDefinition& owner, std::string_view type,
    std::string_view identifier, std::string_view field)
{
    if (identifier.empty()) {
        errors.emplace_back(platform::stringWithFormat("%@ %@: no %@ named", owner.description(), field, type), 0);
        return;
    }
    check(errors, owner, type, identifier, field);
}

inline void check(std::vector<platform::Error>& errors, const LGameDefinition& owner,
    const Ref<LGameDefinitionProxy>& proxy, std::string_view field)
{
    if (proxy)
        check(errors, owner, proxy->definitionType(), proxy->definitionIdentifier(), field);
}

// A proxy for the type and the record's text at `key`, or none when the key holds no text.
inline Ref<LGameDefinitionProxy> proxyFor(std::string type, const platform::Value& value)
{
    if (!value.isString() || value.stringValue().empty())
        return {};
    return LGameDefinitionProxy::proxyForType_andIdentifier(std::move(type), value.stringValue());
}

} // namespace QVDefinitionReferences
