#pragma once

// The layout files the game ships: every "<Name>.json" (and tablet "<Name>~iPad.json")
// of the sources' "layouts" folder, copied as they stand into the bundle's "layouts"
// folder, where the game's layout loader finds them by name. Each must be one JSON
// object; what its views and outlets mean is checked by the tests of the library that
// owns it, against its owner's declared outlets.

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentLayouts {

inline constexpr const char* kFolder = "layouts";

// Reads and checks the layouts of `contentDir`/layouts as copyIntoBundle does, writing
// nothing: the packer calls it first, so a bad layout is refused before any art is drawn.
platform::Expected<void> check(const std::filesystem::path& contentDir);

// Copies the layouts of `contentDir`/layouts into `bundleDir`/layouts (a sources folder
// without layouts copies none); returns the paths written, relative to the bundle
// ("layouts/LAlertViewController.json"), in name order. A file that is not a JSON
// object, or another kind of file in the folder, is an error naming it, and nothing is
// copied.
platform::Expected<std::vector<std::string>> copyIntoBundle(
    const std::filesystem::path& contentDir, const std::filesystem::path& bundleDir);

} // namespace ContentLayouts
