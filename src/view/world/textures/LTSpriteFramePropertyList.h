#pragma once

// Sprite frames read from the engine's sprite-frame property lists ("frames" and
// "metadata" "format" 0 to 3) into a dictionary of frames by name, without a
// texture. A list is content: one of a layout this reader does not know is
// refused with an error and adds nothing.

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "view/engine/sprites/CCSpriteFrame.h"

#include <map>
#include <string>

inline constexpr const char* LTSpriteFramePropertyListErrorDomain = "LTSpriteFramePropertyListErrorDomain";

namespace NSMutableDictionary {

using SpriteFramesByName = std::map<std::string, Ref<CCSpriteFrame>>;

platform::Expected<void> addSpriteFramesWithDictionary(SpriteFramesByName& frames, const platform::Value& propertyList);
platform::Expected<void> addSpriteFramesWithContentsOfFile(SpriteFramesByName& frames, const std::string& path);

} // namespace NSMutableDictionary
