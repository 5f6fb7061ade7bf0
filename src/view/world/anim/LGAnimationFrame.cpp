/*
 * Holds one keyframe's values and looks up its frame data and sprite frame by key when asked. The
 * pointers handed out are borrowed: this object's references keep them alive until it is
 * initialised again or destroyed.
 */
#include "view/world/anim/LGAnimationFrame.h"

#include "view/world/textures/LTSpriteFrame.h"

void LGAnimationFrame::initWithDuration_frameKey_offset_scale_alpha_rotate(
    uint32_t duration, std::optional<std::string> frameKey, CGPoint offset, CGPoint scale, float alpha, float rotate)
{
    m_duration = duration;
    m_frameKey = std::move(frameKey);
    m_offset = offset;
    m_scale = scale;
    m_alpha = alpha;
    m_rotate = rotate;
    // The key may have changed, so both are looked up afresh.
    m_frameData = nullptr;
    m_spriteFrame = nullptr;
}

LGFrameData* LGAnimationFrame::frameData() const
{
    if (!m_frameData && m_frameKey)
        m_frameData = Ref<LGFrameData>(LGFrameDataCache::sharedCache()->frameDataForKey(*m_frameKey));
    return m_frameData.get();
}

CCSpriteFrame* LGAnimationFrame::spriteFrame() const
{
    // Only a frame of its own: a keyframe whose frame is missing leaves the sprite alone.
    if (!m_spriteFrame && m_frameKey && LTSpriteFrame::spriteFrameExists(*m_frameKey))
        m_spriteFrame = LTSpriteFrame::spriteFrameNamed(*m_frameKey);
    return m_spriteFrame.get();
}
