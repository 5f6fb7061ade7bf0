#pragma once

#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/ai/QVIdleGoal.h"
#include "view/engine/support/CCGeometry.h"

#include <functional>
#include <string>

class QVBuildingModel;

class QVPetOffGridGoal : public QVAISequenceGoal {
    QV_AI_GOAL_CLASS(QVPetOffGridGoal)
public:
    QVPetOffGridGoal(const Ref<QVBuildingModel>& building, double timeout);
    // At game start: no building, hidden at once.
    static Ref<QVPetOffGridGoal> initForGameStart();

    void activate() override;
    void deactivate() override;
    void buildSteps() override;
    QVPetState internalGetCurrentPetState() override;

    bool hideImmediate() const { return m_timeout <= 0; }
    bool petIsHidden() const;
    void bringPetBack(QVBuildingModel* building);

private:
    double m_timeout = 0;
    Ref<QVBuildingModel> m_building;
    // What the activity counter was told the pet left: it is told the same coming back.
    std::string m_leftActivity;
    bool m_countedOut = false;
};
