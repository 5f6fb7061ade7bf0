#pragma once

// Plays rig animations by name on one rig model: looping through one repeat
// action, once through a sequence that ends with the finish block. Changing the
// animation reloads the model's rig for it.

#include "view/world/anim/LGActionAnimationPlayer.h"
#include "view/world/rig/LGRigAnimateAction.h"
#include "view/world/rig/LGRigModel.h"

class LGRigAnimationPlayer : public LGActionAnimationPlayer {
public:
    ~LGRigAnimationPlayer() override;

    // The target must be a rig model.
    void initWithTarget(const Ref<CCNode>& target) override;
    void stopAnimation() override;
    bool animationExists(const std::string& name) const override;
    // Names are those of the registered rig animations.
    void playAnimation_repeats(const std::string& name, bool repeats) override;
    void animationDidFinish() { finishOneShot(); }
    const FinishBlock& didFinishBlock() const { return finishBlock(); }

    const Ref<LGRigModel>& rigModel() const { return m_rigModel; }
    const Ref<LGRigAnimateAction>& currentAnimation() const { return m_currentAnimation; }

private:
    Ref<LGRigModel> m_rigModel;
    Ref<LGRigAnimateAction> m_currentAnimation;
};
