#pragma once

// The train screen's and the pet book's placeholder UI assets, drawn in code: the
// screen's backdrop, panel, title and missions button, the track row's tunnel, end caps
// and scenery tiles, the page arrows, the popup board and the mission-complete banner,
// the pet book's cork board, pages, panels, windows and check marks, and the
// destinations' backdrops. Written to "ui_assets/" and, at twice the size,
// "ui_assets-hd/"; the final art replaces them by name.

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentTrainScreenArt {

std::vector<std::string> uiAssetNames();
// Writes the assets into `packDir`; returns the names written (relative to it).
platform::Expected<std::vector<std::string>> writeUIAssets(const std::filesystem::path& packDir);

} // namespace ContentTrainScreenArt
