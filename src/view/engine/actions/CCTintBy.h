#pragma once

// Tints the node by the given change of each channel from its colour at the
// start. The target must be a CCRGBAProtocol node.

#include "view/engine/actions/CCActionInterval.h"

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
    int16_t m_deltaR = 0;
    int16_t m_deltaG = 0;
    int16_t m_deltaB = 0;
    int16_t m_fromR = 0;
    int16_t m_fromG = 0;
    int16_t m_fromB = 0;
    CCRGBAProtocol* m_rgba = nullptr; // the target's colour interface, found at start
};
