#pragma once

#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/ai/QVIdleGoal.h"
#include "view/engine/support/CCGeometry.h"

#include <functional>
#include <string>

class QVBuildingIsoObject;
class QVBuildingModel;

// Appends a path walk to the front of the building with the default path parameters; the
// walk takes this goal's object and finds its path at once.
void QVAddGoToBuildingSteps_movement(
    QVAISequenceGoal& sequence, QVBuildingIsoObject& building, const Ref<QVAIMovementParams>& movement);

// The body of a building model in the object's world, if it has one.
QVBuildingIsoObject* QVBuildingIsoForModel(QVIsoObject& inWorldOf, const QVBuildingModel& model);

class QVGoToBuildingGoal : public QVAISequenceGoal {
    QV_AI_GOAL_CLASS(QVGoToBuildingGoal)
public:
    QVGoToBuildingGoal(const Ref<QVBuildingIsoObject>& building, double timeout);

    void buildSteps() override;
    void updateGoal(float seconds) override;
    bool disappearAtEnd() const { return m_disappearAtEnd; }
    void setDisappearAtEnd(bool disappear) { m_disappearAtEnd = disappear; }
    bool hasDisappeared() const { return m_hasDisappeared; }
    double timeout() const { return m_timeout; }

private:
    Ref<QVBuildingIsoObject> m_destination;
    double m_timeout = 0;
    bool m_disappearAtEnd = false;
    bool m_hasDisappeared = false;
};
