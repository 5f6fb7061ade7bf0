#pragma once

// Plays a frame animation on a sprite: the frame shown follows the progress,
// one frame per equal share of the duration. Optionally puts back the frame the
// sprite showed when the action started once it stops.

#include "view/engine/actions/CCActionInterval.h"

class CCAnimation;
class CCSprite;
class CCSpriteFrame;

class CCAnimate : public CCActionInterval {
public:
    // Creation. The duration is the frame count times the animation's delay unless given.
    static Ref<CCAnimate> actionWithAnimation(const Ref<CCAnimation>& animation);
    static Ref<CCAnimate> actionWithAnimation_restoreOriginalFrame(const Ref<CCAnimation>& animation, bool restore);
    static Ref<CCAnimate> actionWithDuration_animation_restoreOriginalFrame(
        ccTime duration, const Ref<CCAnimation>& animation, bool restore);
    CCAnimate();
    ~CCAnimate() override;
    void initWithAnimation(const Ref<CCAnimation>& animation);
    void initWithAnimation_restoreOriginalFrame(const Ref<CCAnimation>& animation, bool restore);
    void initWithDuration_animation_restoreOriginalFrame(
        ccTime duration, const Ref<CCAnimation>& animation, bool restore);
    // Shares the animation with the receiver.
    Ref<CCAction> copyWithZone() const override;

    // Running (the target must be a sprite)
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    void stop() override;
    // Copies of the frames in reverse order, same delay, duration and restore flag.
    Ref<CCFiniteTimeAction> reverse() const override;

    CCAnimation* animation() const { return m_animation.get(); }
    void setAnimation(const Ref<CCAnimation>& animation);

private:
    CCSprite* sprite() const;

    Ref<CCAnimation> m_animation;
    Ref<CCSpriteFrame> m_origFrame; // shown when the action started (kept only when it is restored)
    bool m_restoreOriginalFrame = false;
};
