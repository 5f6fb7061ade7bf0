/*
 * Drives a sprite from an LGAnimation. The factories and shorter initialisers end in one full
 * initialiser; startWithTarget checks the target and, if asked, notes the frame on show, update
 * turns progress into a keyframe and writes its values to the sprite, and stop may put the noted
 * frame back. startWithTarget must come first, as update and stop cast the target without checking
 * its type.
 */
#include "view/world/anim/LGAnimate.h"

#include "platform/foundation/Assert.h"
#include "view/engine/sprites/CCSprite.h"

#include <algorithm>

Ref<LGAnimate> LGAnimate::actionWithLGAnimation(const Ref<LGAnimation>& animation)
{
    return actionWithLGAnimation_restoreOriginalFrame(animation, true);
}

Ref<LGAnimate> LGAnimate::actionWithLGAnimation_restoreOriginalFrame(const Ref<LGAnimation>& animation, bool restore)
{
    Ref<LGAnimate> action = makeRef<LGAnimate>();
    action->initWithLGAnimation_restoreOriginalFrame(animation, restore);
    return action;
}

Ref<LGAnimate> LGAnimate::actionWithLGAnimation_duration_restoreOriginalFrame(
    const Ref<LGAnimation>& animation, float duration, bool restore)
{
    Ref<LGAnimate> action = makeRef<LGAnimate>();
    action->initWithLGAnimation_duration_restoreOriginalFrame(animation, duration, restore);
    return action;
}

void LGAnimate::initWithLGAnimation(const Ref<LGAnimation>& animation)
{
    initWithLGAnimation_restoreOriginalFrame(animation, true);
}

void LGAnimate::initWithLGAnimation_restoreOriginalFrame(const Ref<LGAnimation>& animation, bool restore)
{
    // Checked here as well, because the animation is dereferenced for its duration before the next
    // initialiser's own check.
    QV_ASSERT(animation, "Animate: argument Animation must be non-nil");
    initWithLGAnimation_duration_restoreOriginalFrame(animation, animation->duration(), restore);
}

void LGAnimate::initWithLGAnimation_duration_restoreOriginalFrame(
    const Ref<LGAnimation>& animation, float duration, bool restore)
{
    QV_ASSERT(animation, "Animate: argument Animation must be non-nil");
    // The duration need not be the animation's own: update works on progress, so 10 ticks at 10
    // per second spread over 2 seconds show for 0.2 seconds each.
    initWithDuration(duration);
    m_animation = animation;
    m_restoreOriginalFrame = restore;
    m_origFrame = nullptr;
}

void LGAnimate::setAnimation(const Ref<LGAnimation>& animation)
{
    QV_ASSERT(animation, "Animate: argument Animation must be non-nil");
    m_animation = animation;
    m_duration = animation->duration();
}

void LGAnimate::startWithTarget(CCNode* target)
{
    auto* sprite = dynamic_cast<CCSprite*>(target);
    QV_ASSERT(sprite, "LGAnimate: the target is not a sprite");
    CCActionInterval::startWithTarget(target);
    // Drops the frame of an earlier run, so that turning the restore flag on after this start
    // gives stop nothing stale to put back.
    m_origFrame = nullptr;
    if (m_restoreOriginalFrame)
        m_origFrame = sprite->displayedFrame();
}

void LGAnimate::stop()
{
    if (m_restoreOriginalFrame && m_origFrame)
        if (auto* sprite = static_cast<CCSprite*>(m_target))
            sprite->setDisplayFrame(*m_origFrame);
    // Comes last, since the restore above still needs m_target.
    CCActionInterval::stop();
}

void LGAnimate::update(ccTime t)
{
    auto* sprite = static_cast<CCSprite*>(m_target);
    LGAnimationFrame* frame = sprite ? m_animation->frameAtParameterizedTime(t) : nullptr;
    if (!frame)
        return;
    const LGAnimation& animation = *m_animation;
    // Done before the return below, so that a keyframe without a key can hide the sprite; a later
    // one with a key shows it again.
    if (animation.hasVisible())
        sprite->setVisible(frame->visible());
    CCSpriteFrame* spriteFrame = frame->spriteFrame();
    if (!spriteFrame)
        return;

    bool placeAnchor = true;
    // A newly shown frame needs its own anchor; while the frame stays the same, only an offset can
    // move the anchor.
    if (!sprite->isFrameDisplayed(spriteFrame))
        sprite->setDisplayFrame(*spriteFrame);
    else
        placeAnchor = animation.hasOffset();
    if (placeAnchor) {
        const LGFrameData* data = frame->frameData();
        const CGPoint anchor = data ? data->anchor() : CGPoint { 0, 0 };
        const CGPoint offset = frame->offset();
        const CGSize size = sprite->textureRect().size;
        if ((offset.x == 0 && offset.y == 0) || size.width == 0 || size.height == 0) {
            // An empty texture rectangle cannot take an offset: the frame's anchor alone.
            sprite->setAnchorPoint(anchor);
        } else {
            // The offset becomes a fraction of the frame's size: anchor 0.5, offset 10 and width
            // 40 give 0.25, which moves the unscaled picture 10 units to the right.
            const CGPoint shifted { anchor.x - offset.x / size.width, anchor.y - offset.y / size.height };
            if (shifted.x != sprite->anchorPoint().x || shifted.y != sprite->anchorPoint().y)
                sprite->setAnchorPoint(shifted);
        }
    }
    if (animation.hasScale()) {
        if (sprite->scaleX() != frame->scale().x)
            sprite->setScaleX(frame->scale().x);
        if (sprite->scaleY() != frame->scale().y)
            sprite->setScaleY(frame->scale().y);
    }
    if (animation.hasAlpha()) {
        // The file's alpha is meant to lie in 0 to 1; outside it, opacity stops at the ends.
        const double opacity = std::clamp(double(frame->alpha()) * 255.0, 0.0, 255.0);
        sprite->setOpacity(uint8_t(int(opacity)));
    }
    if (animation.hasRotate())
        sprite->setRotation(frame->rotate());
}

Ref<CCAction> LGAnimate::copyWithZone() const
{
    // Passes m_duration, not the animation's, so that a duration set separately survives; the copy
    // starts without a noted frame.
    return actionWithLGAnimation_duration_restoreOriginalFrame(m_animation, m_duration, m_restoreOriginalFrame);
}

Ref<CCFiniteTimeAction> LGAnimate::reverse() const
{
    QV_ASSERT(false, "LGAnimate cannot be reversed");
    return nullptr;
}
