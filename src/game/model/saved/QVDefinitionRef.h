#pragma once

// Saved models hold their definitions as references that may be lazy (a proxy by
// type and identifier after loading). These resolve one to the definition.

#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LGameDefinitionProxy.h"

class QVDefinitionRef {
public:
    QVDefinitionRef() = delete;
    // The definition, or none when the reference is empty or its definition is missing.
    static Ref<LGameDefinition> resolve(const Ref<LGameDefinitionProtocol>& reference)
    {
        if (!reference || !reference->hasValidGameDefinition())
            return {};
        return require(reference);
    }
    // The definition; a proxy whose definition is missing raises.
    static Ref<LGameDefinition> require(const Ref<LGameDefinitionProtocol>& reference)
    {
        if (auto proxy = dynamicRefCast<LGameDefinitionProxy>(reference))
            return proxy->definition();
        return dynamicRefCast<LGameDefinition>(reference);
    }
    static bool equal(const Ref<LGameDefinitionProtocol>& a, const Ref<LGameDefinitionProtocol>& b)
    {
        return a && b && a->isEqual(*b);
    }
};
