#pragma once

// The UI library's further bundle pictures, drawn in code: "Lock" (the tabbed stack's
// default tab picture, drawn as a mask: only its alpha counts) and "dotgradient" (the
// dot overlay's fade: white whose alpha falls from full at the top to nothing at the
// bottom, since the overlay clips its dots by the picture's alpha). Each has an "@2x"
// file too.

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentLibraryArt {

std::vector<std::string> bundleImageNames();
// Writes the pictures into `bundleDir`; returns the file names written.
platform::Expected<std::vector<std::string>> writeBundleImages(const std::filesystem::path& bundleDir);

} // namespace ContentLibraryArt
