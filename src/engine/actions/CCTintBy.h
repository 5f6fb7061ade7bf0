#pragma once

// Tints the node by the given change of each channel from its colour at the
// start. The target must be a CCRGBAProtocol node.

#include "engine/actions/CCActionInterval.h"

class CCRGBAProtocol;

class CCTintBy : public CCActionInterval {
public:
    static Ref<CCTintBy> actionWithDuration_red_green_blue(
        ccTime duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);
    void initWithDuration_red_green_blue(ccTime duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;

private:
    int16_t deltaR_ = 0;
    int16_t deltaG_ = 0;
    int16_t deltaB_ = 0;
    int16_t fromR_ = 0;
    int16_t fromG_ = 0;
    int16_t fromB_ = 0;
    CCRGBAProtocol* rgba_ = nullptr; // the target's colour interface, found at start
};
