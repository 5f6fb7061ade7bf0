#pragma once

// Writes a movie file with FFmpeg's encoders: pictures drawn one at a time and a mono
// 16-bit soundtrack, in the container the file's extension names (".mov", ".avi", ...).
// Used by the tool that makes the sample pack's intro movie, and by tests.

#include "platform/foundation/Error.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct MovieToWrite {
    uint32_t width = 0; // even, for the encoders' chroma
    uint32_t height = 0;
    int framesPerSecond = 25;
    int pictureCount = 0;
    // Picture `index`, RGBA at width x height.
    std::function<Ref<Image>(int index)> picture;
    std::vector<int16_t> sound; // mono; none when empty
    int soundRate = 22050;
    std::string codec = "mpeg4"; // or "mjpeg"
};

Expected<void> writeMovieFile(const std::string& path, const MovieToWrite& movie);

} // namespace platform
