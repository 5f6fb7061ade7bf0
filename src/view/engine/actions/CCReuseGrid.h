#pragma once

// Lets the next grid actions on the target go on from the shape its grid has.

#include "view/engine/actions/CCActionInstant.h"

#include <cstdint>

class CCReuseGrid : public CCActionInstant {
public:
    static Ref<CCReuseGrid> actionWithTimes(int32_t times);
    void initWithTimes(int32_t times) { m_times = times; }
    Ref<CCAction> copyWithZone() const override { return actionWithTimes(m_times); }
    void startWithTarget(CCNode* target) override;

private:
    int32_t m_times = 0;
};
