#pragma once

// Waits for its duration and changes nothing (pauses inside sequences).

#include "view/engine/actions/CCActionInterval.h"

class CCDelayTime : public CCActionInterval {
public:
    static Ref<CCDelayTime> actionWithDuration(ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
