/*
 * Fills an animation from a ready list of frames, or makes frames one at a time from a texture
 * rectangle or an image file. Both creators end in initWithFrames_delay, which replaces the list
 * and the delay, while the add methods append in play order and leave the delay alone.
 */
#include "view/engine/sprites/CCAnimation.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTextureCache.h"

Ref<CCAnimation> CCAnimation::animationWithFrames(const Frames& frames)
{
    Ref<CCAnimation> animation = makeRef<CCAnimation>();
    animation->initWithFrames(frames);
    return animation;
}

Ref<CCAnimation> CCAnimation::animationWithFrames_delay(const Frames& frames, float delay)
{
    Ref<CCAnimation> animation = makeRef<CCAnimation>();
    animation->initWithFrames_delay(frames, delay);
    return animation;
}

void CCAnimation::initWithFrames_delay(const Frames& frames, float delay)
{
    m_delay = delay;
    m_frames = frames;
}

std::string CCAnimation::description() const
{
    return platform::stringWithFormat(
        "<%@ = %08X | frames=%d, delay:%f>", ccClassName(*this), uintptr_t(this), uint32_t(m_frames.size()), m_delay);
}

void CCAnimation::addFrame(const Ref<CCSpriteFrame>& frame)
{
    QV_ASSERT(frame, "CCAnimation: frame must be non-nil");
    m_frames.push_back(frame);
}

void CCAnimation::addFrameWithTexture_rect(const Ref<CCTexture2D>& texture, const CGRect& rect)
{
    m_frames.push_back(CCSpriteFrame::frameWithTexture_rect(texture, rect));
}

void CCAnimation::addFrameWithFilename(const std::string& filename)
{
    Ref<CCTexture2D> texture = CCTextureCache::sharedTextureCache()->addImage(filename);
    CGRect rect = CGRectZero;
    // The texture is asked for its size only once it has loaded; otherwise the rectangle stays
    // zero. A frame is appended in both cases, so each call adds one entry.
    if (texture)
        rect.size = texture->contentSize();
    m_frames.push_back(CCSpriteFrame::frameWithTexture_rect(texture, rect));
}
