/*
 * Declares the trip home, used both for a new pet's move-in and for ordinary visits, with
 * firstTime choosing between them.
 */
#pragma once

#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/ai/QVIdleGoal.h"
#include "view/engine/support/CCGeometry.h"

#include <functional>
#include <string>

class QVBuildingIsoObject;
class QVEmoteLootTarget;

class QVPetGoHomeGoal : public QVAISequenceGoal {
    QV_AI_GOAL_CLASS(QVPetGoHomeGoal)
public:
    explicit QVPetGoHomeGoal(bool firstTime = false);
    ~QVPetGoHomeGoal() override;

    void activate() override;
    void buildSteps() override;
    void updateGoal(float seconds) override;
    QVPetState internalGetCurrentPetState() override;

    QVBuildingIsoObject* getHomeBuilding();
    // Its idle at the house runs.
    bool isAtHome() const;
    bool isFirstTimeHome() const { return m_isFirstTimeHome; }
    QVEmoteLootTarget* lootTarget() const { return m_lootTarget.get(); }

private:
    bool m_isFirstTimeHome = false;
    // Set when the first arrival has been handled; it guards the hiding, the move-in and the tweet
    // offer.
    bool m_swappedSkin = false;
    // The search for the house has been made. A null m_homeBuilding alone could not tell "not
    // searched yet" from "none found".
    bool m_homeLooked = false;
    Ref<QVBuildingIsoObject> m_homeBuilding;
    // The first arrival's bubble.
    Ref<QVEmoteLootTarget> m_lootTarget;
};
