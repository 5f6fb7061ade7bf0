#pragma once

// Loads a pack's definition records as the game does and collects what the
// validation finds: every reference that does not resolve, each naming its record
// and field, drop tables past what the game holds, records refused while loading, and
// everything the game's own load steps would refuse the pack for, in the game's words
// (QVDefinitions::problemsForPlay on the definitions, QVStoreDefinitions::problemsForPlay
// on the store data when the pack has one). A pack with any finding is not written.

#include "platform/foundation/Value.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentValidation {

// `store` is null when the pack has no store data.
std::vector<std::string> findings(const platform::Value& definitions, const platform::Value& store);

// Each pet whose sound ("pet_sfx") is not a file of the content's `audioDir`: the game
// would tap the pet and play nothing.
std::vector<std::string> missingPetSounds(const platform::Value& definitions, const std::filesystem::path& audioDir);

} // namespace ContentValidation
