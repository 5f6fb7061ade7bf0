#pragma once

// Pictures the content tool draws in code (placeholder art, named and sized as the game
// asks): a name, a size in points and a drawing in points, written as PNG at a scale.

#include "platform/foundation/Error.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class GraphicsContext;
}

struct ContentPicture {
    const char* name;
    float width;
    float height;
    // Draws in points into a context of the picture's size.
    std::function<void(platform::GraphicsContext&, float w, float h)> draw;
};

std::vector<std::string> contentPictureNames(const std::vector<ContentPicture>& pictures);
// Draws `picture` at `scale` and writes it as PNG to `path` (its folder made as needed).
platform::Expected<void> writeContentPicture(
    const ContentPicture& picture, float scale, const std::filesystem::path& path);
// Writes each picture into `bundleDir` as "NAME.png" and "NAME@2x.png"; returns the names written.
platform::Expected<std::vector<std::string>> writeBundlePictures(
    const std::vector<ContentPicture>& pictures, const std::filesystem::path& bundleDir);
