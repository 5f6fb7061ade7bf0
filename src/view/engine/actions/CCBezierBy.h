/*
 * Three points and a start position captured at each start define the path, so a rerun begins
 * wherever the node then stands.
 */
#pragma once

// Moves the node along a cubic Bezier curve given relative to its start.

#include "view/engine/actions/CCActionInterval.h"
#include "view/engine/support/CCGeometry.h"

// CCBezierBy reads these as offsets from the start; CCBezierTo accepts positions and converts
// them.
struct ccBezierConfig {
    CGPoint endPosition;
    CGPoint controlPoint_1;
    CGPoint controlPoint_2;
};

class CCBezierBy : public CCActionInterval {
public:
    static Ref<CCBezierBy> actionWithDuration_bezier(ccTime duration, const ccBezierConfig& config);
    void initWithDuration_bezier(ccTime duration, const ccBezierConfig& config);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;

protected:
    ccBezierConfig m_config;
    CGPoint m_startPosition;
};
