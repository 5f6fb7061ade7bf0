#pragma once

// Plays rig animations by name on one rig model: looping through one repeat
// action, once through a sequence that ends with the finish block. Changing the
// animation reloads the model's rig for it.

#include "world/anim/LGAnimationPlayerProtocol.h"
#include "world/rig/LGRigAnimateAction.h"
#include "world/rig/LGRigModel.h"

class CCRepeatForever;
class CCSequence;

class LGRigAnimationPlayer : public platform::Object, public LGAnimationPlayerProtocol {
public:
    ~LGRigAnimationPlayer() override;

    // The target must be a rig model.
    void initWithTarget(const Ref<CCNode>& target) override;
    void stopAnimation() override;
    bool animationExists(const std::string& name) const override;
    void playAnimation(const std::string& name) override { playAnimation_repeats(name, true); }
    // Plays once, then stores the block (replacing an earlier one).
    void playOneShotAnimation_didFinishBlock(const std::string& name, FinishBlock block) override;
    void update(float) override { }

    // A name no registered rig animation has is logged ("animation missing for %@")
    // and nothing changes.
    void playAnimation_repeats(const std::string& name, bool repeats);
    // The end of a one-shot: runs the finish block, then drops the block set at that moment.
    void animationDidFinish();

    const Ref<LGRigModel>& rigModel() const { return m_rigModel; }
    const std::string& currentAnimationName() const { return m_currentAnimationName; }
    const Ref<LGRigAnimateAction>& currentAnimation() const { return m_currentAnimation; }
    const Ref<CCRepeatForever>& repeatAction() const { return m_repeatAction; }
    const Ref<CCFiniteTimeAction>& sequenceAction() const { return m_sequenceAction; }
    const FinishBlock& didFinishBlock() const { return m_didFinishBlock; }

private:
    Ref<LGRigModel> m_rigModel;
    std::string m_currentAnimationName;
    bool m_hasCurrentName = false;
    Ref<LGRigAnimateAction> m_currentAnimation;
    Ref<CCRepeatForever> m_repeatAction;
    Ref<CCFiniteTimeAction> m_sequenceAction;
    FinishBlock m_didFinishBlock;
};
