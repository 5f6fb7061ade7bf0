#pragma once

// Plays an action a number of times. A by-action restarted for each round
// continues from wherever the node is, so the rounds add up.

#include "engine/actions/CCActionInterval.h"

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
    bool isDone() const override { return total_ == times_; }
    Ref<CCFiniteTimeAction> reverse() const override;

    CCFiniteTimeAction* innerAction() const { return innerAction_.get(); }
    void setInnerAction(const Ref<CCFiniteTimeAction>& action) { innerAction_ = action; }

private:
    uint32_t times_ = 0; // rounds the updates play (an instant action's first round is played by the start)
    uint32_t total_ = 0; // rounds completed
    float nextDt_ = 0; // progress at which the current round ends
    bool isActionInstant_ = false;
    Ref<CCFiniteTimeAction> innerAction_;
    uint32_t requested_ = 0; // the count the repeat was built with (copies and reverses use it)
};
