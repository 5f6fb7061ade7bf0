#pragma once

// Plays a keyframe animation on a sprite: the keyframe at the action's progress
// sets the frame, and where the animation uses them the anchor (from the offset),
// scale, opacity, rotation and visibility. Optionally puts back the frame shown
// at the start when it stops.

#include "view/engine/actions/CCActionInterval.h"
#include "view/world/anim/LGAnimation.h"

class CCSprite;

class LGAnimate : public CCActionInterval {
public:
    // No animation is an assertion ("Animate: argument Animation must be non-nil").
    static Ref<LGAnimate> actionWithLGAnimation(const Ref<LGAnimation>& animation);
    static Ref<LGAnimate> actionWithLGAnimation_restoreOriginalFrame(const Ref<LGAnimation>& animation, bool restore);
    static Ref<LGAnimate> actionWithLGAnimation_duration_restoreOriginalFrame(
        const Ref<LGAnimation>& animation, float duration, bool restore);
    void initWithLGAnimation(const Ref<LGAnimation>& animation);
    void initWithLGAnimation_restoreOriginalFrame(const Ref<LGAnimation>& animation, bool restore);
    void initWithLGAnimation_duration_restoreOriginalFrame(
        const Ref<LGAnimation>& animation, float duration, bool restore);

    // Also sets the duration to the new animation's.
    void setAnimation(const Ref<LGAnimation>& animation);
    const Ref<LGAnimation>& animation() const { return m_animation; }
    bool restoreOriginalFrame() const { return m_restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { m_restoreOriginalFrame = restore; }

    // The target must be a sprite.
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    void stop() override;
    Ref<CCAction> copyWithZone() const override;
    // Not supported (assertion).
    Ref<CCFiniteTimeAction> reverse() const override;

private:
    Ref<LGAnimation> m_animation;
    Ref<CCSpriteFrame> m_origFrame;
    bool m_restoreOriginalFrame = false;
};
