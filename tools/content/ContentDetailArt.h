#pragma once

// The placeholder UI assets of the detail panels and popups over the town, drawn in code:
// the wood panel, the task bar's background, the delight meter and its lights, the
// thought cloud, the head placard, the expansion picture, the owner picker's glow,
// arrows and check mark, the hurry and dream badges, and every pet definition's head icon (drawn from its species
// and colours). Written to "ui_assets/" and, at twice the size,
// "ui_assets-hd/"; the final art replaces them by name.

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentDetailArt {

std::vector<std::string> uiAssetNames();
// `definitions`: the content's definition records (the pets' head icons come from them).
platform::Expected<std::vector<std::string>> writeUIAssets(
    const std::filesystem::path& packDir, const platform::Value& definitions);

} // namespace ContentDetailArt
