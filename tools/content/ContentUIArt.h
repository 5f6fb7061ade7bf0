#pragma once

// The UI library's placeholder pictures, drawn in code: the dots of the push toggle, the
// icons of the frame presets (cancel cross, home, padlock, refresh arrow, round back and
// continue arrows, thumbs up and down, a grey button) for the application bundle, and the
// store's cost icons (a gold coin, a blue gem) for the pack's UI assets ("ui_assets/" and,
// at twice the size, "ui_assets-hd/"). Bundle pictures get an "@2x" file too. Each reads as
// what it stands for; the final art replaces the files by name.

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentUIArt {

// Names of the bundle pictures (without "@2x" and extension) and of the UI assets.
std::vector<std::string> bundleImageNames();
std::vector<std::string> uiAssetNames();

// Writes the bundle pictures into `bundleDir`; returns the file names written.
platform::Expected<std::vector<std::string>> writeBundleImages(const std::filesystem::path& bundleDir);
// Writes the UI assets into `packDir`; returns the names written (relative to it).
platform::Expected<std::vector<std::string>> writeUIAssets(const std::filesystem::path& packDir);

} // namespace ContentUIArt
