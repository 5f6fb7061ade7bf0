#pragma once

// Plays a rig animation on a rig model: each update samples the animation into the
// model and posts the animation's events passed since the previous update.

#include "view/engine/actions/CCActionInterval.h"
#include "view/world/rig/LGRigAnimDef.h"

inline constexpr const char* kLGRigAnimEventNotification = "LGRigAnimEventNotification";

class LGRigAnimateAction : public CCActionInterval {
public:
    // No animation is an assertion.
    static Ref<LGRigAnimateAction> actionWithLGRigAnimDef(const Ref<LGRigAnimDef>& animation);
    void initWithLGRigAnimDef(const Ref<LGRigAnimDef>& animation);
    // Also the duration; playback time starts again at 0.
    void setAnimation(const Ref<LGRigAnimDef>& animation);
    const Ref<LGRigAnimDef>& animation() const { return m_animation; }
    float lastUpdateTime() const { return m_lastUpdateTime; }

    Ref<CCAction> copyWithZone() const override;
    // The target must be a rig model.
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(ccTime t) override;
    // Not supported (assertion).
    Ref<CCFiniteTimeAction> reverse() const override;

private:
    Ref<LGRigAnimDef> m_animation;
    float m_lastUpdateTime = 0;
};
