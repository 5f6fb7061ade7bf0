#pragma once

// The intro movie the game plays at its first launch, "movies/Intro_Movie.mov" in the
// bundle: a few seconds of our own drawing (dawn over the town's hills, a quill that
// writes the title, the sun rising behind it), MPEG-4 pictures at 480x320 with a short
// made tune, written with FFmpeg's encoders through the movie writer.

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentIntroMovie {

inline constexpr const char* kFileName = "movies/Intro_Movie.mov";
inline constexpr int kFramesPerSecond = 25;
inline constexpr double kSeconds = 4;

// Writes the movie into `bundleDir`; returns the name written.
platform::Expected<std::vector<std::string>> writeBundleFiles(const std::filesystem::path& bundleDir);

} // namespace ContentIntroMovie
