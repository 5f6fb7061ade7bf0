#pragma once

// What the keyframe and rig players share: both play through engine actions, looping
// through one held repeat action or once through one held sequence that ends with the
// finish block. A subclass chooses and loads its animations in playAnimation_repeats.

#include "view/world/anim/LGAnimationPlayerProtocol.h"

#include <string>

class CCFiniteTimeAction;
class CCRepeatForever;

class LGActionAnimationPlayer : public platform::Object, public LGAnimationPlayerProtocol {
public:
    ~LGActionAnimationPlayer() override;

    void playAnimation(const std::string& name) override { playAnimation_repeats(name, true); }
    // Stores the block (replacing an earlier one), then plays once.
    void playOneShotAnimation_didFinishBlock(const std::string& name, FinishBlock block) override;
    // Nothing here; subclasses of the players pick their animation here.
    void update(float) override { }

    // A name the subclass does not know is logged ("animation missing for %@") and nothing changes.
    virtual void playAnimation_repeats(const std::string& name, bool repeats) = 0;

    const std::string& currentAnimationName() const { return m_currentAnimationName; }
    const Ref<CCRepeatForever>& repeatAction() const { return m_repeatAction; }
    const Ref<CCFiniteTimeAction>& sequenceAction() const { return m_sequenceAction; }

protected:
    bool isCurrentAnimation(const std::string& name) const
    {
        return m_hasCurrentName && name == m_currentAnimationName;
    }
    void setCurrentAnimationName(const std::string& name);
    void clearCurrentAnimationName();
    // `animation` once, then the end of the one-shot on this player while it lives.
    Ref<CCFiniteTimeAction> oneShotSequence(const Ref<CCFiniteTimeAction>& animation);
    // The end of a one-shot: runs the finish block with the player, then drops the block
    // set at that moment.
    void finishOneShot();
    const FinishBlock& finishBlock() const { return m_finishBlock; }
    void setFinishBlock(FinishBlock block) { m_finishBlock = std::move(block); }

    Ref<CCRepeatForever> m_repeatAction;
    Ref<CCFiniteTimeAction> m_sequenceAction;

private:
    std::string m_currentAnimationName;
    bool m_hasCurrentName = false;
    FinishBlock m_finishBlock;
};
