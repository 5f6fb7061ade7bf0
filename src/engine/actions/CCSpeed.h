/*
 * Stands in for one interval action and keeps no clock of its own: progress and completion are
 * those of the inner action, which must be set before the wrapper is started, stepped or asked
 * whether it is done.
 */
#pragma once

// Plays a timed action faster or slower by a factor (which may change while it runs).

#include "engine/actions/CCActionInterval.h"

class CCSpeed : public CCAction {
public:
    static Ref<CCSpeed> actionWithAction_speed(const Ref<CCActionInterval>& action, float speed);
    void initWithAction_speed(const Ref<CCActionInterval>& action, float speed);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    void stop() override;
    void step(ccTime dt) override;
    bool isDone() const override { return innerAction_->isDone(); }
    Ref<CCSpeed> reverse() const;

    float speed() const { return speed_; }
    void setSpeed(float speed) { speed_ = speed; }
    CCActionInterval* innerAction() const { return innerAction_.get(); }
    // Swaps the reference and nothing else: the old action is not stopped here, nor the new one
    // started.
    void setInnerAction(const Ref<CCActionInterval>& action) { innerAction_ = action; }

private:
    Ref<CCActionInterval> innerAction_;
    float speed_ = 1;
};
