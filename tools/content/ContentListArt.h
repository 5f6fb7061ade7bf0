#pragma once

// The widgets' animated UI pictures: the frames of the named image-view animations
// ("Hoplin_01" ... "Hoplin_04", a hopping bunny, and "Sparkle_01" ... "Sparkle_03") as UI
// assets at both scales, and "art/uikit_animations.json.gz", the list that names them
// with their frame rates and frame ticks ("hoplin", the check-in screen's
// "pipehoplin_anim_enter" and "pipehoplin_anim_exit", and "sparkle"). Placeholders the
// final art replaces by name.

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ContentListArt {

inline constexpr const char* kAnimationsFile = "art/uikit_animations.json.gz";

// The animation list written into the pack.
platform::Value uikitAnimations();
// Writes the frames and the list into `packDir`; returns the names written (relative to it).
platform::Expected<std::vector<std::string>> writeUIAssets(const std::filesystem::path& packDir);

} // namespace ContentListArt
