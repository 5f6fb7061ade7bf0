/*
 * Keeps start, end and change per axis as protected state, so a derived action can replace the
 * changes at start and still use the inherited update.
 */
#pragma once

// Scales the node to the given factors.

#include "view/engine/actions/CCActionInterval.h"

class CCScaleTo : public CCActionInterval {
public:
    static Ref<CCScaleTo> actionWithDuration_scale(ccTime duration, float scale);
    static Ref<CCScaleTo> actionWithDuration_scaleX_scaleY(ccTime duration, float scaleX, float scaleY);
    void initWithDuration_scale(ccTime duration, float scale);
    void initWithDuration_scaleX_scaleY(ccTime duration, float scaleX, float scaleY);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

protected:
    float m_startScaleX = 0;
    float m_startScaleY = 0;
    // Written by init and not by start, so a copy can be made from them after a run.
    float m_endScaleX = 0;
    float m_endScaleY = 0;
    float m_deltaX = 0;
    float m_deltaY = 0;
};
