#pragma once

// The base of every timed action: it turns the time accumulated since its start
// into a progress from 0 to 1 and calls `update` with it. The first step after a
// start reports progress 0 (its delta time is not counted); the action is done
// on the first step whose accumulated time reaches the duration, after an update
// with exactly 1.

#include "view/engine/actions/CCFiniteTimeAction.h"

// The duration that stands in for 0 (2^-23), so progress never divides by zero.
inline constexpr ccTime kCCActionMinimumDuration = 1.1920929e-07f;

class CCActionInterval : public CCFiniteTimeAction {
public:
    // Creation
    CCActionInterval() = default;
    static Ref<CCActionInterval> actionWithDuration(ccTime duration);
    void initWithDuration(ccTime duration);
    // Not supported: timed actions need a duration.
    void init() override;
    Ref<CCAction> copyWithZone() const override;

    // Running
    void startWithTarget(CCNode* target) override;
    void step(ccTime dt) override;
    bool isDone() const override { return m_elapsed >= m_duration; }
    Ref<CCFiniteTimeAction> reverse() const override;

    ccTime elapsed() const { return m_elapsed; }

    // The strength an amplitude wrapper sets; only effects with an amplitude have one.
    virtual void setAmplitudeRate(float rate);
    virtual float getAmplitudeRate() const;

protected:
    ccTime m_elapsed = 0;
    bool m_firstTick = true;
};
