#pragma once

// Plays an action a number of times. A by-action restarted for each round
// continues from wherever the node is, so the rounds add up.

#include "view/engine/actions/CCActionInterval.h"

class CCRepeat : public CCActionInterval {
public:
    // Creation. A count of 0 plays nothing: the repeat starts no round and is done at its first step.
    static Ref<CCRepeat> actionWithAction_times(const Ref<CCFiniteTimeAction>& action, uint32_t times);
    void initWithAction_times(const Ref<CCFiniteTimeAction>& action, uint32_t times);
    Ref<CCAction> copyWithZone() const override;

    // Running
    void startWithTarget(CCNode* target) override;
    void stop() override;
    void update(ccTime t) override;
    bool isDone() const override { return m_total == m_times; }
    Ref<CCFiniteTimeAction> reverse() const override;

    CCFiniteTimeAction* innerAction() const { return m_innerAction.get(); }
    void setInnerAction(const Ref<CCFiniteTimeAction>& action) { m_innerAction = action; }

private:
    uint32_t m_times = 0; // rounds the updates play (an instant action's first round is played by the start)
    uint32_t m_total = 0; // rounds completed
    float m_nextDt = 0; // progress at which the current round ends
    bool m_isActionInstant = false;
    Ref<CCFiniteTimeAction> m_innerAction;
    uint32_t m_requested = 0; // the count the repeat was built with (copies and reverses use it)
};
