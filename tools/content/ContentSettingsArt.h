#pragma once

// The settings and gifting screens' placeholder UI assets, drawn in code: the sound and
// music switches, the notification on/off switch, the wood panels and the quest frame the
// rows sit on, the social title, the gift, check mark, refresh and player-network icons.
// Written into the pack's "ui_assets/" and, at twice the size, "ui_assets-hd/"; the final
// art replaces them by name.

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentSettingsArt {

std::vector<std::string> uiAssetNames();
// Writes the assets into `packDir`; returns the names written (relative to it).
platform::Expected<std::vector<std::string>> writeUIAssets(const std::filesystem::path& packDir);

} // namespace ContentSettingsArt
