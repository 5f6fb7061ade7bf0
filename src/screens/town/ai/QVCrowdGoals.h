#pragma once

// The crowd that gathers in front of a house whose construction is almost done: the
// house's own brain, the crowd goal it runs, each walker's way to the grand opening
// (walk up, step onto a crowd spot, cheer) and the short dance when the new occupant
// arrives. Also the idle that breathes with the happy idle animation.

#include "screens/town/QVTownServices.h"
#include "screens/town/ai/QVAIGoal.h"
#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/ai/QVIdleGoal.h"

#include <vector>

class QVBuildingIsoObject;
class QVHousingIsoObject;

// A house's brain: no steps of its own; it completes at once and waits for the crowd.
class QVBuildingRootGoal : public QVAISequenceGoal {
    QV_AI_GOAL_CLASS(QVBuildingRootGoal)
public:
    QVBuildingIsoObject* buildingIso() const;
};

// The house's crowd: about three pets in four (never the occupant, never a pet that is
// busy arriving, away or at home) and every Hoplin walk up and cheer until the occupant
// arrives.
class QVCrowdObjectGoal : public QVAIGoal {
    QV_AI_GOAL_CLASS(QVCrowdObjectGoal)
public:
    explicit QVCrowdObjectGoal(QVBuildingIsoObject* building);

    void activate() override;
    // Everyone dances a few seconds and goes back to their own life; the house's brain
    // is removed.
    void celebrateAndDisperse();
    QVPetState internalGetCurrentPetState() override { return QVPetState::Celebrating; }

    QVBuildingIsoObject* buildingIso() const { return m_buildingIso.lock().get(); }
    const std::vector<Ref<QVIsoObject>>& crowdPets() const { return m_crowdPets; }
    const std::vector<Ref<QVIsoObject>>& crowdHoplins() const { return m_crowdHoplins; }

private:
    Weak<QVBuildingIsoObject> m_buildingIso;
    std::vector<Ref<QVIsoObject>> m_crowdPets;
    std::vector<Ref<QVIsoObject>> m_crowdHoplins;
};

// One walker's way to the grand opening.
class QVGoToGrandOpeningGoal : public QVAISequenceGoal {
    QV_AI_GOAL_CLASS(QVGoToGrandOpeningGoal)
public:
    // The speed is not used: the walks take their own.
    QVGoToGrandOpeningGoal(QVBuildingIsoObject* building, float speed);

    void buildSteps() override;
    QVPetState internalGetCurrentPetState() override { return QVPetState::Celebrating; }
    QVBuildingIsoObject* targetBuilding() const { return m_targetBuilding.get(); }

private:
    Ref<QVBuildingIsoObject> m_targetBuilding;
};

// The last straight step onto a crowd spot the building hands out.
class QVBesiegeGoal : public QVGotoLinearGoal {
    QV_AI_GOAL_CLASS(QVBesiegeGoal)
public:
    QVBesiegeGoal(CGPoint gridTarget, const Ref<QVAIMovementParams>& movement);

    void activate() override;
    CGPoint getWorldTarget() const override;
    int32_t getOrientationToTargetForObject() const override;
    // 5 + 4 when the object is left of the point + 1 when it is above it: 5, 6, 9 or 10.
    int32_t getOrientationToPoint(CGPoint worldPoint) const;
    CGPoint originalWorldPoint() const { return m_originalWorldPoint; }

private:
    CGPoint m_originalWorldPoint = CGPointZero;
    bool m_hasCrowdSpot = false;
    CGPoint m_crowdSpot = CGPointZero;
};

// An idle that shows the happy idle animation whatever it was made with.
class QVCharacterIdleBreathGoal : public QVIdleGoal {
    QV_AI_GOAL_CLASS(QVCharacterIdleBreathGoal)
public:
    using QVIdleGoal::QVIdleGoal;
    void activate() override;
};

// The houses' brains for the town: a root goal per house, the crowd it gathers when it
// is almost built and its end when the occupant arrives.
class QVTownBrains : public QVTownBrainServices {
public:
    static void registerServices();

    Ref<QVAIComponent> makeBuildingRootGoal(QVHousingIsoObject& house) override;
    void startCrowd(QVHousingIsoObject& house) override;
    void celebrateAndDisperse(QVHousingIsoObject& house) override;
};
