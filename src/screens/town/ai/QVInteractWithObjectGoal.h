/*
 * Declares a walk to a point that ends in a dance and a notice about m_item, which the goal holds
 * by Ref until it is reported.
 */
#pragma once

#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/ai/QVIdleGoal.h"
#include "view/engine/support/CCGeometry.h"

#include <functional>
#include <string>

class QVInteractWithObjectGoal : public QVGotoPointGoal {
    QV_AI_GOAL_CLASS(QVInteractWithObjectGoal)
public:
    QVInteractWithObjectGoal(CGPoint target, LGPathParams params, const Ref<QVAIMovementParams>& movement,
        const Ref<platform::Object>& item);
    void buildSteps() override;
    void updateGoal(float seconds) override;

private:
    Ref<platform::Object> m_item;
};
