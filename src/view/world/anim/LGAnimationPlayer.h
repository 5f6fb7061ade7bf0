#pragma once

// Plays keyframe animations by name on one sprite, one at a time: the player's
// single LGAnimate is given each new animation, looping through one held repeat
// action or once through one held sequence that ends with the finish block.

#include "view/world/anim/LGActionAnimationPlayer.h"
#include "view/world/anim/LGAnimate.h"

class LGAnimationPlayer : public LGActionAnimationPlayer {
public:
    ~LGAnimationPlayer() override;

    // The target must be a sprite (the world sprite).
    void initWithTarget(const Ref<CCNode>& target) override;
    void stopAnimation() override;
    bool animationExists(const std::string& name) const override;
    // Names come from the animation cache.
    void playAnimation_repeats(const std::string& name, bool repeats) override;
    void animationDidFinished() { finishOneShot(); }
    const FinishBlock& animPlayerFinishedBlock() const { return finishBlock(); }
    void setAnimPlayerFinishedBlock(FinishBlock block) { setFinishBlock(std::move(block)); }

    const Ref<CCNode>& target() const { return m_target; }
    const Ref<LGAnimate>& currentAnimation() const { return m_currentAnimation; }

private:
    Ref<CCNode> m_target;
    Ref<LGAnimate> m_currentAnimation;
};
