#pragma once

// Plays a timed action (the inner action) over the same duration with its
// progress bent by a curve: the wrapper's update receives the linear progress
// and passes the curve's value on. The values may leave 0...1 (overshooting
// curves); the inner action receives them unclamped.

#include "view/engine/actions/CCActionInterval.h"

class CCActionEase : public CCActionInterval {
public:
    // Creation
    static Ref<CCActionEase> actionWithAction(const Ref<CCActionInterval>& action);
    void initWithAction(const Ref<CCActionInterval>& action);
    Ref<CCAction> copyWithZone() const override;

    // Running
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;

protected:
    Ref<CCActionInterval> m_other; // the inner action
};
