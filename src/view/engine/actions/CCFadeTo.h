#pragma once

// Fades the node from its opacity at the start to the given one (0 to 255).
// The target must be a CCRGBAProtocol node.

#include "view/engine/actions/CCActionInterval.h"

class CCRGBAProtocol;

class CCFadeTo : public CCActionInterval {
public:
    static Ref<CCFadeTo> actionWithDuration_opacity(ccTime duration, uint8_t opacity);
    void initWithDuration_opacity(ccTime duration, uint8_t opacity);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

private:
    uint8_t m_toOpacity = 0;
    uint8_t m_fromOpacity = 0;
    CCRGBAProtocol* m_rgba = nullptr; // the target's colour interface, found at start
};
