#pragma once

// The loading screen's placeholder pictures, drawn in code: the background, a small town
// at dusk under a darkening sky with lit windows, a steeple, trees and a moon
// ("ui_assets-hd/LoadingScreen.png" for a phone, "ui_assets/LoadingScreen_iPad.png" for a
// tablet, fetched by the game into its resource cache), and the game's name as a logo
// for the application bundle ("LoadingScreen_LogoName", with an "@2x" file). The final
// art replaces them by name.

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentLoadingArt {

// Names written into the pack (relative to it) and into the bundle (without "@2x" and extension).
std::vector<std::string> uiAssetNames();
std::vector<std::string> bundleImageNames();

// Writes the backgrounds into `packDir`; returns the names written (relative to it).
platform::Expected<std::vector<std::string>> writeUIAssets(const std::filesystem::path& packDir);
// Writes the logo into `bundleDir`; returns the file names written.
platform::Expected<std::vector<std::string>> writeBundleImages(const std::filesystem::path& bundleDir);

} // namespace ContentLoadingArt
