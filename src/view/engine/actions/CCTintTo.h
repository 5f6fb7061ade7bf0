#pragma once

// Tints the node from its colour at the start to the given one. The target
// must be a CCRGBAProtocol node.

#include "view/engine/actions/CCActionInterval.h"

class CCRGBAProtocol;

class CCTintTo : public CCActionInterval {
public:
    static Ref<CCTintTo> actionWithDuration_red_green_blue(ccTime duration, uint8_t red, uint8_t green, uint8_t blue);
    void initWithDuration_red_green_blue(ccTime duration, uint8_t red, uint8_t green, uint8_t blue);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

private:
    ccColor3B m_to;
    ccColor3B m_from;
    CCRGBAProtocol* m_rgba = nullptr; // the target's colour interface, found at start
};
