#pragma once

// Plays keyframe animations by name on one sprite, one at a time: the player's
// single LGAnimate is given each new animation, looping through one held repeat
// action or once through one held sequence that ends with the finish block.

#include "world/anim/LGAnimate.h"
#include "world/anim/LGAnimationPlayerProtocol.h"

class CCRepeatForever;

class LGAnimationPlayer : public platform::Object, public LGAnimationPlayerProtocol {
public:
    ~LGAnimationPlayer() override;

    // The target must be a sprite (the world sprite).
    void initWithTarget(const Ref<CCNode>& target) override;
    void stopAnimation() override;
    bool animationExists(const std::string& name) const override;
    void playAnimation(const std::string& name) override { playAnimation_repeats(name, true); }
    // Stores the block, then plays once.
    void playOneShotAnimation_didFinishBlock(const std::string& name, FinishBlock block) override;
    // Nothing in this class; subclasses pick their animation here.
    void update(float) override { }

    // A name the cache lacks is logged ("animation missing for %@") and nothing changes.
    void playAnimation_repeats(const std::string& name, bool repeats);
    // The end of a one-shot: runs the finish block with the player, then clears it.
    void animationDidFinished();
    const FinishBlock& animPlayerFinishedBlock() const { return m_animPlayerFinishedBlock; }
    void setAnimPlayerFinishedBlock(FinishBlock block) { m_animPlayerFinishedBlock = std::move(block); }

    const Ref<CCNode>& target() const { return m_target; }
    const std::string& currentAnimationName() const { return m_currentAnimationName; }
    const Ref<LGAnimate>& currentAnimation() const { return m_currentAnimation; }
    const Ref<CCRepeatForever>& repeatAction() const { return m_repeatAction; }
    const Ref<CCFiniteTimeAction>& sequenceAction() const { return m_sequenceAction; }

private:
    Ref<CCNode> m_target;
    std::string m_currentAnimationName;
    bool m_hasCurrentName = false;
    Ref<LGAnimate> m_currentAnimation;
    Ref<CCRepeatForever> m_repeatAction;
    Ref<CCFiniteTimeAction> m_sequenceAction;
    FinishBlock m_animPlayerFinishedBlock;
};
