#pragma once

// Fades the node out, from opaque to transparent. The target must be a CCRGBAProtocol node.

#include "view/engine/actions/CCActionInterval.h"

class CCRGBAProtocol;

class CCFadeOut : public CCActionInterval {
public:
    static Ref<CCFadeOut> actionWithDuration(ccTime duration);
    Ref<CCAction> copyWithZone() const override { return actionWithDuration(m_duration); }

    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;

private:
    CCRGBAProtocol* m_rgba = nullptr; // the target's colour interface, found at start
};
