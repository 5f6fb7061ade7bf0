#pragma once

// The UI library's further bundle pictures, drawn in code: "Lock" (the tabbed stack's
// default tab picture, drawn as a mask: only its alpha counts) and "dotgradient" (the
// dot overlay's fade: white whose alpha falls from full at the top to nothing at the
// bottom, since the overlay clips its dots by the picture's alpha); the alerts' panel
// "dialogbox" and close button "exit_x" / "exit_x_pressed"; the finger glow
// "FingerGlow"; the notice cells' "DontPanic" and "Error" (their message area at
// (40, 124), 169 by 77 points, left for the cell's label) and the social cell's
// "FacebookCellIcon" and "Connect_with_facebook_iphone". Each has an "@2x" file too.

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentLibraryArt {

std::vector<std::string> bundleImageNames();
// Writes the pictures into `bundleDir`; returns the file names written.
platform::Expected<std::vector<std::string>> writeBundleImages(const std::filesystem::path& bundleDir);

} // namespace ContentLibraryArt
