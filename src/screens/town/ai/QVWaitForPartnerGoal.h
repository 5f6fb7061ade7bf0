/*
 * An idle goal that also carries a flag for the partner's arrival, which starts false and changes
 * only through its setter, and that puts its own update in place of the idle goal's.
 */
#pragma once

#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/ai/QVIdleGoal.h"
#include "view/engine/support/CCGeometry.h"

#include <functional>
#include <string>

class QVWaitForPartnerGoal : public QVIdleGoal {
    QV_AI_GOAL_CLASS(QVWaitForPartnerGoal)
public:
    // 30 s of happy idle at most, not interruptable.
    static Ref<QVWaitForPartnerGoal> waitForPartnerGoalWithIsoObject(QVIsoObject& pet);
    using QVIdleGoal::QVIdleGoal;

    void updateGoal(float seconds) override;
    bool partnerArrived() const { return m_partnerArrived; }
    void setPartnerArrived(bool arrived) { m_partnerArrived = arrived; }

private:
    bool m_partnerArrived = false;
};
