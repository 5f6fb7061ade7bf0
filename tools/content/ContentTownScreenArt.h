#pragma once

// The town screen's placeholder UI assets, drawn in code: the HUD's clouds, menu,
// pet-book, shop, gift, edit and settings icons, and edit mode's sell, rotate, OK,
// cancel and done buttons and its helper Hoplin. Written into the pack's "ui_assets/"
// and, at twice the size, "ui_assets-hd/"; the final art replaces them by name.

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentTownScreenArt {

std::vector<std::string> uiAssetNames();
// Writes the assets into `packDir`; returns the names written (relative to it).
platform::Expected<std::vector<std::string>> writeUIAssets(const std::filesystem::path& packDir);

} // namespace ContentTownScreenArt
