/*
 * Declares the arrival signal, which holds the waiting goal by Ref so that the flag can still be
 * set after others have let go of that goal.
 */
#pragma once

#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/ai/QVIdleGoal.h"
#include "screens/town/ai/QVWaitForPartnerGoal.h"
#include "view/engine/support/CCGeometry.h"

#include <functional>
#include <string>

class QVPartnerArrivedGoal : public QVAIGoal {
    QV_AI_GOAL_CLASS(QVPartnerArrivedGoal)
public:
    explicit QVPartnerArrivedGoal(const Ref<QVWaitForPartnerGoal>& waitingGoal);
    void updateGoal(float seconds) override;

private:
    Ref<QVWaitForPartnerGoal> m_waitingGoal;
};
