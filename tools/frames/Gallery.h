#pragma once

// The gallery screen: every outline, border and bevel, gradients, shine, shadow, grey
// and pressed looks; all 26 text styles; progress bars, timers, pills, badges, the
// speech bubble, the presets and the shadow views, each with a caption.

#include "platform/ui/Window.h"

constexpr float kGalleryWidth = 1040;
constexpr float kGalleryHeight = 960;

Ref<platform::Window> makeGallery(const std::string& title, bool fontFriendly);
