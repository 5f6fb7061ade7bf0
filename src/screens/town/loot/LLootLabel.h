#pragma once

// The text that rises where loot was picked up: the item's text over a black copy of
// itself shifted by (2, -2) as its shadow, rising while it fades in, stays and fades out,
// then gone.
//
//   Ref<CCLabelTTF> label = LLootLabel::fadeUpString(item);
//   layer->addChild(label);
//   LLootLabel::startLootLayerAnimation_fadeInDuration_fadeOutDuration_moveUp(*label, 0, 0, 0.5f, 30);

#include "view/engine/labels/CCLabelTTF.h"

class LLootLayerProtocol;

namespace LLootLabel {

inline constexpr const char* kFontName = "vaground";
inline constexpr float kFontSize = 16;
inline constexpr float kHoldSeconds = 1.25f;

Ref<CCLabelTTF> fadeUpString(const LLootLayerProtocol& item);
// The label and each label inside it run the animation (the inner ones without the rise).
void startLootLayerAnimation_fadeInDuration_fadeOutDuration_moveUp(
    CCNode& label, float delay, float fadeIn, float fadeOut, int32_t moveUp);
void removeLabel(CCNode& label);

} // namespace LLootLabel
