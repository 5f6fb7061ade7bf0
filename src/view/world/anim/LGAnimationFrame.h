#pragma once

// One keyframe of a keyframe animation: how many ticks it shows, the sprite frame
// (none hides the sprite), and the offset, scale, opacity and rotation it gives.

#include "platform/foundation/CGGeometry.h"
#include "view/engine/sprites/CCSpriteFrame.h"
#include "view/world/nodes/LGFrameData.h"

#include <optional>
#include <string>

class LGAnimationFrame : public platform::Object {
public:
    void initWithDuration_frameKey_offset_scale_alpha_rotate(uint32_t duration, std::optional<std::string> frameKey,
        CGPoint offset, CGPoint scale, float alpha, float rotate);

    uint32_t duration() const { return m_duration; }
    const std::optional<std::string>& frameKey() const { return m_frameKey; }
    CGPoint offset() const { return m_offset; }
    CGPoint scale() const { return m_scale; }
    float alpha() const { return m_alpha; }
    float rotate() const { return m_rotate; }
    bool visible() const { return m_frameKey.has_value(); }

    // Fetched on first use and then held; none without a frame key or while nothing
    // of that name exists (asked again on the next use, as textures load after the
    // animations).
    LGFrameData* frameData() const;
    CCSpriteFrame* spriteFrame() const;

private:
    uint32_t m_duration = 0;
    std::optional<std::string> m_frameKey;
    CGPoint m_offset;
    CGPoint m_scale { 1, 1 };
    float m_alpha = 1;
    float m_rotate = 0;
    mutable Ref<LGFrameData> m_frameData;
    mutable Ref<CCSpriteFrame> m_spriteFrame;
};
