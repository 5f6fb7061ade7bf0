/*
 * A goal that runs as a sequence, with its steps supplied by the buildSteps override.
 */
#pragma once

#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/ai/QVIdleGoal.h"
#include "view/engine/support/CCGeometry.h"

#include <functional>
#include <string>

class QVPetWanderGoal : public QVAISequenceGoal {
    QV_AI_GOAL_CLASS(QVPetWanderGoal)
public:
    void buildSteps() override;
};
