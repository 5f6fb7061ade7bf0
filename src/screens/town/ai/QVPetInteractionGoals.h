#pragma once

// Pets meeting: the set-up of a conversation between two pets (the initiator walks up
// to the reactor, which waits for it; then both run their conversation parts in step),
// and the emote interaction a pet shows while it talks.

#include "game/model/definitions/LDefinitionProxy.h"
#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/ai/QVIdleGoal.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "view/engine/support/CCGeometry.h"

#include <vector>

class QVEmoteDef;
class QVEmoteLootTarget;
class QVPetIsoObject;
class QVPetModel;

class QVPetInteractWithPetGoal : public QVAISequenceGoal {
    QV_AI_GOAL_CLASS(QVPetInteractWithPetGoal)
public:
    QVPetInteractWithPetGoal(
        const Ref<QVPetIsoObject>& initiator, const Ref<QVPetIsoObject>& reactor, bool userInitiated = false);

    void buildSteps() override;
    // Sets up both pets' conversations; fails when the reactor is busy or refuses.
    void createInteraction_petModel(QVPetIsoObject& reactor, QVPetModel& reactorPet);
    // Both pets' conversation parts: 2 to 5 turns of 2 or 3 seconds, taking turns to talk.
    static void createConversationWithInitiator_initiatorGoals_reactor_reactorGoal(QVPetModel& initiator,
        std::vector<Ref<QVAIGoal>>& initiatorGoals, QVPetModel& reactor, std::vector<Ref<QVAIGoal>>& reactorGoals);

    bool canSelfBeInterruptedWithReason(QVGoalInterruptReason reason) override
    {
        return reason == QVGoalInterruptReason::Urgent;
    }
    // The partner's brain starts over: it does not wait for a pet that left.
    void interruptSelf(const Ref<QVAIGoal>& goal) override;

    bool userInitiated() const { return m_userInitiated; }
    QVPetIsoObject* initiator() const { return m_initiator.lock().get(); }
    QVPetIsoObject* reactor() const { return m_reactor.lock().get(); }

private:
    // The bodies own their brains: the goal only points back at them.
    Weak<QVPetIsoObject> m_initiator;
    Weak<QVPetIsoObject> m_reactor;
    bool m_userInitiated = false;
};

// The pet shows an emote over its head and talks for a while, facing its partner.
class QVDoInteractionGoal : public QVIdleGoal {
    QV_AI_GOAL_CLASS(QVDoInteractionGoal)
public:
    QVDoInteractionGoal(QVPetIsoObject& pet, const LDefinitionProxy<QVEmoteDef>& emote, double seconds, int32_t orient);

    void activate() override;
    void deactivate() override;

private:
    LDefinitionProxy<QVEmoteDef> m_emote;
    int32_t m_orient = 0;
    Ref<QVEmoteLootTarget> m_lootTarget;
};
