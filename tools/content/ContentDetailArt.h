#pragma once

// The placeholder UI assets of the detail panels and popups over the town, drawn in code:
// the wood panel, the task bar's background, the delight meter and its lights, the
// thought cloud, the head placard, the expansion picture, the owner picker's glow,
// arrows and check mark. Written to "ui_assets/" and, at twice the size,
// "ui_assets-hd/"; the final art replaces them by name.

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentDetailArt {

std::vector<std::string> uiAssetNames();
platform::Expected<std::vector<std::string>> writeUIAssets(const std::filesystem::path& packDir);

} // namespace ContentDetailArt
