#pragma once

// A pet's brain above the generic goals: the root goal that runs for the pet's whole life
// in the town, the decision goal that picks what the pet does next by weighted needs, and
// the goals that carry the decisions out (wander, look for a partner, go home, go off the
// grid into a building, stay under the player's control) with the set-up of a pet-to-pet
// conversation for both pets.

#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/ai/QVIdleGoal.h"
#include "view/engine/support/CCGeometry.h"

#include <functional>
#include <string>

class QVBuildingIsoObject;
class QVBuildingModel;
class QVEmoteDef;
class QVEmoteLootTarget;
class QVLandmarkModel;
class QVPetControlDef;
class QVPetDoBehaviorGoal;

// Appends a path walk to the front of the building with the default path parameters; the
// walk takes this goal's object and finds its path at once.
void QVAddGoToBuildingSteps_movement(
    QVAISequenceGoal& sequence, QVBuildingIsoObject& building, const Ref<QVAIMovementParams>& movement);
// The body of a building model in the object's world, if it has one.
QVBuildingIsoObject* QVBuildingIsoForModel(QVIsoObject& inWorldOf, const QVBuildingModel& model);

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

// One decision candidate.
struct QVBehavior {
    int32_t weight = 0;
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

class QVPetWanderGoal : public QVAISequenceGoal {
    QV_AI_GOAL_CLASS(QVPetWanderGoal)
public:
    void buildSteps() override;
};

class QVLookForInteractionGoal : public QVGotoRandomGoal {
    QV_AI_GOAL_CLASS(QVLookForInteractionGoal)
public:
    using QVGotoRandomGoal::QVGotoRandomGoal;
    void buildSteps() override;
    void updateGoal(float seconds) override;
    CGPoint lastTile() const { return m_lastTile; }

private:
    CGPoint m_lastTile = CGPointZero;
};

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
    bool m_swappedSkin = false;
    bool m_homeLooked = false;
    Ref<QVBuildingIsoObject> m_homeBuilding;
    // The first arrival's bubble.
    Ref<QVEmoteLootTarget> m_lootTarget;
};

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

class QVPartnerArrivedGoal : public QVAIGoal {
    QV_AI_GOAL_CLASS(QVPartnerArrivedGoal)
public:
    explicit QVPartnerArrivedGoal(const Ref<QVWaitForPartnerGoal>& waitingGoal);
    void updateGoal(float seconds) override;

private:
    Ref<QVWaitForPartnerGoal> m_waitingGoal;
};

class QVInteractWithObjectGoal : public QVGotoPointGoal {
    QV_AI_GOAL_CLASS(QVInteractWithObjectGoal)
public:
    QVInteractWithObjectGoal(CGPoint target, LGPathParams params, const Ref<QVAIMovementParams>& movement,
        const Ref<platform::Object>& item);
    void buildSteps() override;
    void updateGoal(float seconds) override;

private:
    Ref<platform::Object> m_item;
};
