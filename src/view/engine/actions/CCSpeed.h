/*
 * Holds an inner interval action and a speed factor, and is itself a plain action: it adds no
 * duration and is finished when the inner action says so.
 */
#pragma once

// Plays a timed action faster or slower by a factor (which may change while it runs).

#include "view/engine/actions/CCActionInterval.h"

class CCSpeed : public CCAction {
public:
    static Ref<CCSpeed> actionWithAction_speed(const Ref<CCActionInterval>& action, float speed);
    void initWithAction_speed(const Ref<CCActionInterval>& action, float speed);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    void stop() override;
    void step(ccTime dt) override;
    bool isDone() const override { return m_innerAction->isDone(); }
    Ref<CCSpeed> reverse() const;

    float speed() const { return m_speed; }
    // Takes effect at the next step, since step reads the factor each time; time already played
    // isn't rescaled.
    void setSpeed(float speed) { m_speed = speed; }
    CCActionInterval* innerAction() const { return m_innerAction.get(); }
    // Swaps the reference and nothing more. The new action is started by startWithTarget, so set
    // it before that call.
    void setInnerAction(const Ref<CCActionInterval>& action) { m_innerAction = action; }

private:
    Ref<CCActionInterval> m_innerAction;
    float m_speed = 1;
};
