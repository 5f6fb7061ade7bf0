/*
 * Declares the goal that picks a pet's next activity, and the record it fills for each candidate.
 * Starting the goal and asking for a new decision are the same thing, since buildSteps() just
 * calls makeNewDecision().
 */
#pragma once

#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/ai/QVIdleGoal.h"
#include "view/engine/support/CCGeometry.h"

#include <functional>
#include <string>

class QVPetDoBehaviorGoal;

// One decision candidate.
struct QVBehavior {
    // Share of the draw relative to the sum of all candidates; 0 keeps this one from being drawn.
    int32_t weight = 0;
    // Gets the deciding goal as its argument, so the record itself need not hold one.
    std::function<void(QVPetDoBehaviorGoal&)> buildGoalFunc;
    std::string need;
};

class QVPetDoBehaviorGoal : public QVAISequenceGoal {
    QV_AI_GOAL_CLASS(QVPetDoBehaviorGoal)
public:
    void buildSteps() override { makeNewDecision(); }
    void makeNewDecision();
    void buildNewDecisionGoalSteps();
    QVPetState internalGetCurrentPetState() override;

    // The candidates' builders.
    void buildHangOutSteps();
    void buildSocialSteps();
    void buildEmoteSteps();
    void buildGoHomeSteps();
    void buildItemInteractSteps();
    void buildAfternoonDelightSteps();
    void buildIdleSteps();

    // The need the last decision chose (for traces).
    const std::string& lastNeed() const { return m_lastNeed; }

private:
    std::string m_lastNeed;
};
