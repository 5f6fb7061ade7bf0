#pragma once

// Plays an action backwards in time: its update receives 1 - t.

#include "view/engine/actions/CCActionInterval.h"

class CCReverseTime : public CCActionInterval {
public:
    static Ref<CCReverseTime> actionWithAction(const Ref<CCFiniteTimeAction>& action);
    void initWithAction(const Ref<CCFiniteTimeAction>& action);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(ccTime t) override;
    // Reversing twice gives the original action back (as a copy).
    Ref<CCFiniteTimeAction> reverse() const override;

private:
    Ref<CCFiniteTimeAction> m_other;
};
