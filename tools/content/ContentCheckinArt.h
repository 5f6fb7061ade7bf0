#pragma once

// The check-in screen's placeholder UI assets, drawn in code: its backdrop, the check-in
// and boost buttons' icons and bunnies, the refresh button, the other game's logo, the
// city picker's bunny, the welcome message's panel and the place categories' pictures. Written to "ui_assets/" and, at
// twice the size, "ui_assets-hd/".

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentCheckinArt {

std::vector<std::string> uiAssetNames();
// Writes the assets into `packDir`; returns the names written (relative to it).
platform::Expected<std::vector<std::string>> writeUIAssets(const std::filesystem::path& packDir);

} // namespace ContentCheckinArt
