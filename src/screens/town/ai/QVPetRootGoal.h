#pragma once

// A pet's brain above the generic goals: the root goal that runs for the pet's whole life
// in the town. The decision goal (QVPetDoBehaviorGoal) picks what the pet does next by
// weighted needs; the goals that carry the decisions out have headers of their own.

#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/ai/QVIdleGoal.h"
#include "view/engine/support/CCGeometry.h"

#include <functional>
#include <string>

class QVBuildingModel;

class QVPetRootGoal : public QVAISequenceGoal {
    QV_AI_GOAL_CLASS(QVPetRootGoal)
public:
    explicit QVPetRootGoal(bool petJustArrived = false);

    void buildSteps() override;
    void updateGoal(float seconds) override;
    QVPetState internalGetCurrentPetState() override;
    // Asserts that some goal answered.
    QVPetState currentPetState();

    void sendPetAway_timeout(QVBuildingModel* building, double seconds);
    void snapPetAway();
    void bringPetBack(QVBuildingModel* building);
    // A conversation partner's brain starts over, so it does not wait for this pet.
    void cleanupPairedBehaviors();
    bool petJustArrived() const { return m_petJustArrived; }

private:
    bool m_petJustArrived = false;
};
