#pragma once

// The tutorial's placeholder UI asset, drawn in code: the arrow that points at the control
// a step is about (its artwork points left; the overlay and the town turn it). Written
// into the pack's "ui_assets/" and, at twice the size, "ui_assets-hd/".

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentTutorialArt {

std::vector<std::string> uiAssetNames();
// Writes the assets into `packDir`; returns the names written (relative to it).
platform::Expected<std::vector<std::string>> writeUIAssets(const std::filesystem::path& packDir);

} // namespace ContentTutorialArt
