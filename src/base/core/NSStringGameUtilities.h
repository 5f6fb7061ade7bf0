#pragma once

// Text helpers of the game: decimal texts of numbers, and matching a text against a
// definition's identifier or type. A definition is anything that answers
// definitionIdentifier() and definitionType() (every game definition does); none never
// matches.

#include "platform/foundation/Object.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace NSString {

std::string stringForInt(int32_t value); // "%d"
std::string stringForLongLong(int64_t value); // "%qi"

template <typename Definition> bool matchesDefId(std::string_view text, const Definition* definition)
{
    return definition && text == definition->definitionIdentifier();
}
template <typename Definition> bool matchesDefId(std::string_view text, const Ref<Definition>& definition)
{
    return matchesDefId(text, definition.get());
}

template <typename Definition> bool matchesDefType(std::string_view text, const Definition* definition)
{
    return definition && text == definition->definitionType();
}
template <typename Definition> bool matchesDefType(std::string_view text, const Ref<Definition>& definition)
{
    return matchesDefType(text, definition.get());
}

} // namespace NSString
