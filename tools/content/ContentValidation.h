#pragma once

// Loads a pack's definition records as the game does and collects what the
// validation finds: every reference that does not resolve, each naming its record
// and field, and every record the game reads by fixed identifier that the pack
// lacks. A pack with any finding is not written.

#include "platform/foundation/Value.h"

#include <string>
#include <vector>

namespace ContentValidation {

std::vector<std::string> findings(const platform::Value& definitions);

// What the store data's own checks find: records the game would refuse, amounts in a
// currency no player can pay or named before it is defined, lock and member
// references that name nothing, items of a definition-backed category without their
// definition, and store objects the definitions name ("expansion_data", speed-boost
// and cost items) that the store data lacks.
std::vector<std::string> storeFindings(const platform::Value& store, const platform::Value& definitions);

} // namespace ContentValidation
