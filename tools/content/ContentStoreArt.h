#pragma once

// The sample pack's store screen pictures: each category's button icon ("Store_Icon_pet"),
// header emblem ("Store_Title_pet") and backdrop ("Store_Background_pet"), the menu panel
// behind the grid, the highlight of the chosen category, the offer-wall button's carrots,
// and the item popup's dream circle, as UI assets of the pack
// ("ui_assets/NAME.png" and "ui_assets-hd/NAME.png").

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentStoreArt {

std::vector<std::string> uiAssetNames();
platform::Expected<std::vector<std::string>> writeUIAssets(const std::filesystem::path& packDir);

} // namespace ContentStoreArt
