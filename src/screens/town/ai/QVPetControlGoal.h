/*
 * Declares the sequence of a pet under control, which reports Controlled whatever step runs.
 * exitWhenCurrentInteractionComplete() only raises a flag; the goal completes in an updateGoal()
 * that finds the endless idle.
 */
#pragma once

#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/ai/QVIdleGoal.h"
#include "view/engine/support/CCGeometry.h"

#include <functional>
#include <string>

class QVPetControlDef;

class QVPetControlGoal : public QVAISequenceGoal {
    QV_AI_GOAL_CLASS(QVPetControlGoal)
public:
    QVPetControlGoal();
    void buildSteps() override;
    void updateGoal(float seconds) override;
    QVPetState internalGetCurrentPetState() override { return QVPetState::Controlled; }

    bool isinInfiniteIdle();
    void handleControlRequest(const QVPetControlDef& control);
    void exitWhenCurrentInteractionComplete() { m_exitWhenReady = true; }
    bool exitWhenReady() const { return m_exitWhenReady; }

private:
    bool m_exitWhenReady = false;
};
