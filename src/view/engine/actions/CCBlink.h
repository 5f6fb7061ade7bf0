#pragma once

// Blinks the node: each of the equal slices of the duration hides it in the
// first half and shows it in the second.

#include "view/engine/actions/CCActionInterval.h"

class CCBlink : public CCActionInterval {
public:
    static Ref<CCBlink> actionWithDuration_blinks(ccTime duration, uint32_t blinks);
    void initWithDuration_blinks(ccTime duration, uint32_t blinks);
    Ref<CCAction> copyWithZone() const override;

    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;

private:
    uint32_t m_times = 0;
};
