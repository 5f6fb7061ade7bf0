#pragma once

// The town's weather: the cloud picture "Cloud1.png" the atmosphere layer's clouds are
// sprites of, and the rain that falls from rain clouds, "RainParticles.plist" (an endless
// gravity emitter) with its drop picture "RainDrop.png", written into the bundle.

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentWeatherArt {

inline constexpr const char* kRainParticlesFile = "RainParticles.plist";

// Writes the weather's files into `bundleDir`; returns the file names written.
platform::Expected<std::vector<std::string>> writeBundleFiles(const std::filesystem::path& bundleDir);

} // namespace ContentWeatherArt
