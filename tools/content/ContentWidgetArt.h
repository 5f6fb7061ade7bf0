#pragma once

// The game widgets' placeholder UI assets, drawn in code: the currency icons and their
// mini variants, the eight price tags, the HUD's bars and buttons, the popup pictures and
// the store badges the sample badges name (the town screen's art draws the tool-bar icons
// and the popup bunny). Written to
// "ui_assets/" and, at twice the size, "ui_assets-hd/"; the final art replaces them by name.

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentWidgetArt {

std::vector<std::string> uiAssetNames();
// Writes the assets into `packDir`; returns the names written (relative to it).
platform::Expected<std::vector<std::string>> writeUIAssets(const std::filesystem::path& packDir);

} // namespace ContentWidgetArt
