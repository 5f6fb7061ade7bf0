/*
 * Declares a random walk that keeps the grid cell of its last search in m_lastTile, which is the
 * origin until buildSteps() records the real one.
 */
#pragma once

#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/ai/QVIdleGoal.h"
#include "view/engine/support/CCGeometry.h"

#include <functional>
#include <string>

class QVLookForInteractionGoal : public QVGotoRandomGoal {
    QV_AI_GOAL_CLASS(QVLookForInteractionGoal)
public:
    using QVGotoRandomGoal::QVGotoRandomGoal;
    void buildSteps() override;
    void updateGoal(float seconds) override;
    CGPoint lastTile() const { return m_lastTile; }

private:
    CGPoint m_lastTile = CGPointZero;
};
