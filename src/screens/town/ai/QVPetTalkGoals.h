#pragma once

// The goals that make pets talk, show emotes and get delighted: a conversation and its
// parts (one emote shown, or listened to, per turn), the walk to show a pet's unique
// emote at its building, the delight goal (the pet wants to be shown a building or pet
// of a certain kind, and the player picks one) and the wait for a full delight's reward.

#include "game/model/definitions/QVEmoteDef.h"
#include "screens/town/ai/QVAIGoal.h"
#include "screens/town/ai/QVIdleGoal.h"

#include <functional>
#include <vector>

class QVBuildingIsoObject;
class QVEmoteLootTarget;
class QVIsoObject;
class QVPetIsoObject;

namespace platform {
class Notification;
}

// One turn of a conversation for one pet: it talks with its emote over its head, or
// stands still and listens, facing its partner.
class QVConversationPartGoal : public QVIdleGoal {
    QV_AI_GOAL_CLASS(QVConversationPartGoal)
public:
    // No emote: the pet listens.
    QVConversationPartGoal(double seconds, LDefinitionProxy<QVEmoteDef> emote, int32_t orient);

    void activate() override;
    void deactivate() override;

    const LDefinitionProxy<QVEmoteDef>& emote() const { return m_emote; }
    int32_t orient() const { return m_orient; }
    QVEmoteLootTarget* lootTarget() const { return m_lootTarget.get(); }

private:
    LDefinitionProxy<QVEmoteDef> m_emote;
    int32_t m_orient = 0;
    Ref<QVEmoteLootTarget> m_lootTarget;
};

// A conversation as one pet holds it: its parts in turn. Both partners run one, the
// initiator's flagged as such.
class QVPetConversationGoal : public QVAISequenceGoal {
    QV_AI_GOAL_CLASS(QVPetConversationGoal)
public:
    QVPetConversationGoal(std::vector<Ref<QVAIGoal>> initialGoals, bool userInitiated);

    void configure_reactor_isInitiator(QVPetIsoObject* initiator, QVPetIsoObject* reactor, bool isInitiator);
    void activate() override;
    // The initiator's goal of a conversation the player asked for tells the game, once.
    void deactivate() override;
    QVPetState internalGetCurrentPetState() override { return QVPetState::Talking; }

    // The partner of `body`: the reactor for the initiator, else the initiator.
    QVPetIsoObject* otherActor(const QVPetIsoObject* body) const;
    QVPetIsoObject* initiator() const { return m_initiator.lock().get(); }
    void setInitiator(QVPetIsoObject* initiator);
    QVPetIsoObject* reactor() const { return m_reactor.lock().get(); }
    void setReactor(QVPetIsoObject* reactor);
    bool isInitiator() const { return m_isInitiator; }
    void setIsInitiator(bool isInitiator) { m_isInitiator = isInitiator; }
    bool userInitiated() const { return m_userInitiated; }
    void setUserInitiated(bool userInitiated) { m_userInitiated = userInitiated; }

private:
    // The bodies own their brains: the goal only points back at them.
    Weak<QVPetIsoObject> m_initiator;
    Weak<QVPetIsoObject> m_reactor;
    bool m_isInitiator = false;
    bool m_userInitiated = false;
};

// The pet strolls with its unique emote shown until the player sends it to a building:
// the right one makes it dance, any other makes it sad.
class QVPetUniqueEmoteGoal : public QVAISequenceGoal {
    QV_AI_GOAL_CLASS(QVPetUniqueEmoteGoal)
public:
    void buildSteps() override;
    void activate() override;
    void deactivate() override;
    void updateGoal(float seconds) override;
    bool canSelfBeInterruptedWithReason(QVGoalInterruptReason reason) override
    {
        return reason == QVGoalInterruptReason::Urgent;
    }
    bool attemptInterrupt_withReason(const Ref<QVAIGoal>& goal, QVGoalInterruptReason reason) override;
    QVPetState internalGetCurrentPetState() override;

    QVBuildingIsoObject* destination() const { return m_destination.get(); }
    void setDestination(QVBuildingIsoObject* building);
    QVEmoteLootTarget* lootTarget() const { return m_lootTarget.get(); }

private:
    Ref<QVBuildingIsoObject> m_destination;
    Ref<QVEmoteLootTarget> m_lootTarget;
};

// The pet wants to be shown a building or pet of one kind. It strolls with the sun
// bubble over its head until the player picks something for it; the right kind
// delights it (a dance and a reward), any other kind makes it sad.
class QVPetDelightGoal : public QVAISequenceGoal {
    QV_AI_GOAL_CLASS(QVPetDelightGoal)
public:
    ~QVPetDelightGoal() override;

    void buildSteps() override;
    void activate() override;
    void deactivate() override;
    void updateGoal(float seconds) override;
    bool canSelfBeInterruptedWithReason(QVGoalInterruptReason reason) override
    {
        return reason == QVGoalInterruptReason::Urgent;
    }
    // Only urgent: the given goal becomes the only step and the sun bubble stays.
    bool attemptInterrupt_withReason(const Ref<QVAIGoal>& goal, QVGoalInterruptReason reason) override;
    QVPetState internalGetCurrentPetState() override { return QVPetState::Delighted; }

    QVIsoObject* destination() const { return m_destination.get(); }
    // A building (walk to its front) or a pet (talk to it) the player picked.
    void setDestination(QVIsoObject* object);
    // Makes the definition the pet's wish; no wish fails the goal and starts the cooldown.
    void updateDelightTargetDef(const Ref<platform::Object>& definition);
    void delightTargetWasRemoved(platform::Notification& notification);
    // The kinds of the available targets within 100 world units of the pet, each once,
    // in the world's order.
    std::vector<Ref<platform::Object>> getCandidateDelightTargetDefs() const;
    void restoreColor();
    void goalSucceeded();
    void goalFailed();
    QVEmoteLootTarget* lootTarget() const { return m_lootTarget.get(); }

private:
    // A random candidate (none when there are none).
    Ref<platform::Object> drawCandidate() const;

    Ref<QVIsoObject> m_destination;
    Ref<QVEmoteLootTarget> m_lootTarget;
    bool m_observing = false;
};

// A full delight waits for the player to collect its reward: the pet dances for ever
// under the coin bubble.
class QVPetDelightCompleteGoal : public QVIdleGoal {
    QV_AI_GOAL_CLASS(QVPetDelightCompleteGoal)
public:
    static Ref<QVPetDelightCompleteGoal> create();

    void activate() override;
    void deactivate() override;
    QVPetState internalGetCurrentPetState() override { return QVPetState::DelightRewardWaiting; }
    QVEmoteLootTarget* lootTarget() const { return m_lootTarget.get(); }

    QVPetDelightCompleteGoal();

private:
    Ref<QVEmoteLootTarget> m_lootTarget;
};

// Appends a step to the pet's decision goal (its brain's current step); false when the
// pet has none.
bool QVAppendToPetDecisionGoal(QVIsoObject* pet, const Ref<QVAIGoal>& goal);
