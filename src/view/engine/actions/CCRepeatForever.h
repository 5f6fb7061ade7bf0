#pragma once

// Plays a timed action again and again and never finishes. The time a frame
// overshoots the end of one round is carried into the next, so loops keep time.

#include "view/engine/actions/CCActionInterval.h"

class CCRepeatForever : public CCAction {
public:
    static Ref<CCRepeatForever> actionWithAction(const Ref<CCActionInterval>& action);
    void initWithAction(const Ref<CCActionInterval>& action);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    void step(ccTime dt) override;
    bool isDone() const override { return false; }
    Ref<CCRepeatForever> reverse() const;

    CCActionInterval* innerAction() const { return m_innerAction.get(); }
    void setInnerAction(const Ref<CCActionInterval>& action) { m_innerAction = action; }

private:
    Ref<CCActionInterval> m_innerAction;
};
