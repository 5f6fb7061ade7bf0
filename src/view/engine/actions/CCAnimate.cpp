/*
 * Maps progress to an index in the animation's frame list and changes the sprite only when another
 * frame is due. The creation paths all end in one initializer; the shorter ones fill in the
 * duration, and the shortest also turns restoring on. Starting captures the displayed frame if it
 * is to be restored, and stop puts it back. The animation is read at each update, so setAnimation
 * during a run changes the frames but not the duration.
 */
#include "view/engine/actions/CCAnimate.h"

#include "platform/foundation/Assert.h"
#include "view/engine/sprites/CCAnimation.h"
#include "view/engine/sprites/CCSprite.h"

// Creation

Ref<CCAnimate> CCAnimate::actionWithAnimation(const Ref<CCAnimation>& animation)
{
    Ref<CCAnimate> action = makeRef<CCAnimate>();
    action->initWithAnimation(animation);
    return action;
}

Ref<CCAnimate> CCAnimate::actionWithAnimation_restoreOriginalFrame(const Ref<CCAnimation>& animation, bool restore)
{
    Ref<CCAnimate> action = makeRef<CCAnimate>();
    action->initWithAnimation_restoreOriginalFrame(animation, restore);
    return action;
}

Ref<CCAnimate> CCAnimate::actionWithDuration_animation_restoreOriginalFrame(
    ccTime duration, const Ref<CCAnimation>& animation, bool restore)
{
    Ref<CCAnimate> action = makeRef<CCAnimate>();
    action->initWithDuration_animation_restoreOriginalFrame(duration, animation, restore);
    return action;
}

CCAnimate::CCAnimate() = default;
CCAnimate::~CCAnimate() = default;

void CCAnimate::initWithAnimation(const Ref<CCAnimation>& animation)
{
    initWithAnimation_restoreOriginalFrame(animation, true);
}

void CCAnimate::initWithAnimation_restoreOriginalFrame(const Ref<CCAnimation>& animation, bool restore)
{
    QV_ASSERT(animation, "Animate: argument Animation must be non-nil");
    // Eight frames with a delay of 0.1 run for 0.8; an empty animation gives 0, which
    // initWithDuration raises to the minimum.
    initWithDuration_animation_restoreOriginalFrame(
        float(animation->frames().size()) * animation->delay(), animation, restore);
}

void CCAnimate::initWithDuration_animation_restoreOriginalFrame(
    ccTime duration, const Ref<CCAnimation>& animation, bool restore)
{
    QV_ASSERT(animation, "Animate: argument Animation must be non-nil");
    initWithDuration(duration);
    m_restoreOriginalFrame = restore;
    setAnimation(animation);
    m_origFrame = nullptr;
}

Ref<CCAction> CCAnimate::copyWithZone() const
{
    return actionWithDuration_animation_restoreOriginalFrame(m_duration, m_animation, m_restoreOriginalFrame);
}

void CCAnimate::setAnimation(const Ref<CCAnimation>& animation)
{
    m_animation = animation;
}

// Running

CCSprite* CCAnimate::sprite() const
{
    return static_cast<CCSprite*>(m_target);
}

void CCAnimate::startWithTarget(CCNode* target)
{
    // sprite() casts without a check, so the type is tested here, once per start.
    QV_ASSERT(dynamic_cast<CCSprite*>(target), "CCAnimate: the target must be a sprite");
    CCActionInterval::startWithTarget(target);
    m_origFrame = nullptr;
    if (m_restoreOriginalFrame)
        m_origFrame = sprite()->displayedFrame();
}

void CCAnimate::update(ccTime t)
{
    const auto& frames = m_animation->frames();
    if (frames.empty())
        return; // nothing to show; the sprite keeps its frame
    // The integer part of the position, kept on the list even when an easing overshoots.
    float position = t * float(frames.size());
    // With 4 frames, t = 0.5 gives position 2 and index 2, while t = 1 gives position 4, held at
    // index 3. A negative t stays at 0, because converting a negative position to size_t would be
    // undefined.
    size_t index = 0;
    if (position >= float(frames.size()))
        index = frames.size() - 1;
    else if (position > 0)
        index = size_t(position);
    CCSpriteFrame& frame = *frames[index];
    if (!sprite()->isFrameDisplayed(&frame))
        sprite()->setDisplayFrame(frame);
}

void CCAnimate::stop()
{
    // The action manager does not call stop on actions it removes, so one removed midway keeps its
    // current frame unless the caller stops it.
    if (m_restoreOriginalFrame && m_origFrame && m_target)
        sprite()->setDisplayFrame(*m_origFrame);
    CCActionInterval::stop();
}

Ref<CCFiniteTimeAction> CCAnimate::reverse() const
{
    CCAnimation::Frames reversed;
    const auto& frames = m_animation->frames();
    reversed.reserve(frames.size());
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame)
        reversed.push_back((*frame)->copyWithZone());
    Ref<CCAnimation> animation = CCAnimation::animationWithFrames_delay(reversed, m_animation->delay());
    // The duration is passed on explicitly, so one that differs from frame count times delay
    // survives the reversal.
    return actionWithDuration_animation_restoreOriginalFrame(m_duration, animation, m_restoreOriginalFrame);
}
