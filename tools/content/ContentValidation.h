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

} // namespace ContentValidation
