/*
 * Compares and hashes definitions by type name and identifier alone, through the virtual getters,
 * so isEqual and hash agree whichever kind of object stands on either side.
 */
#include "game/model/definitions/LGameDefinitionProtocol.h"

bool LGameDefinitionProtocol::isEqual(const LGameDefinitionProtocol& other) const
{
    if (&other == this)
        return true;
    return definitionType() == other.definitionType() && definitionIdentifier() == other.definitionIdentifier();
}

uint32_t LGameDefinitionProtocol::hash() const
{
    return hashForType_identifier(definitionType(), definitionIdentifier());
}

uint32_t LGameDefinitionProtocol::hashForType_identifier(std::string_view type, std::string_view identifier)
{
    // Symmetric: swapping type and identifier gives the same hash, and isEqual tells such pairs
    // apart.
    return stringHash(type) + stringHash(identifier); // wraps
}

uint32_t LGameDefinitionProtocol::stringHash(std::string_view text)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}
