#pragma once

// The label scene's own assets, drawn by the text engine so that nothing is copied from
// elsewhere: a bitmap font (a ".fnt" description and its page image) and the frame
// counter's character map ("fps_images.png" and its "-hd" variant).

#include "platform/foundation/Error.h"

#include <string>

struct LabelAssets {
    std::string fontFile; // the ".fnt" description
    std::string charMapFile; // "fps_images.png" in the same folder
};

// Writes the assets into `folder` (made when missing).
platform::Expected<LabelAssets> writeLabelAssets(const std::string& folder);
