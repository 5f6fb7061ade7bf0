/*
 * Pairs two pets for a chat and plays one pet's timed emote bubble. The initiating pet's goal
 * checks both pets, then builds two matching step lists: the reactor's goes into the reactor's own
 * decision goal, the initiator's becomes a step of this goal. The lists share one wait goal, which
 * holds the reactor until the initiator's walk is done, and give each turn the same length on both
 * sides. The reactor's brain is changed only after the checks pass.
 */
#include "screens/town/ai/QVPetInteractionGoals.h"
#include "screens/town/ai/QVPetGoalHelpers.h"

#include "game/model/definitions/QVPetDefaultDef.h"

#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/QVEmoteDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/saved/QVPetModel.h"
#include "platform/foundation/Random.h"
#include "screens/town/ai/QVEmoteLootTarget.h"
#include "screens/town/ai/QVPartnerArrivedGoal.h"
#include "screens/town/ai/QVPetDoBehaviorGoal.h"
#include "screens/town/ai/QVPetRootGoal.h"
#include "screens/town/ai/QVPetTalkGoals.h"
#include "screens/town/ai/QVWaitForPartnerGoal.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "view/world/objects/LGWorld.h"

#include <climits>

QVPetInteractWithPetGoal::QVPetInteractWithPetGoal(
    const Ref<QVPetIsoObject>& initiator, const Ref<QVPetIsoObject>& reactor, bool userInitiated)
    : m_initiator(initiator)
    , m_reactor(reactor)
    , m_userInitiated(userInitiated)
{
    setInterruptable(false);
}

// Locks both pets for the length of the call, so neither can go away while the conversation is
// built. A lost body or pet model fails the goal before the reactor is touched.
void QVPetInteractWithPetGoal::buildSteps()
{
    QVAISequenceGoal::buildSteps();
    Ref<QVPetIsoObject> initiator = m_initiator.lock();
    Ref<QVPetIsoObject> reactor = m_reactor.lock();
    if (!reactor || !reactor->pet() || !initiator || !initiator->pet()) {
        setState(QVAIGoalState::Failed);
        return;
    }
    createInteraction_petModel(*reactor, *reactor->pet());
}

void QVPetInteractWithPetGoal::createInteraction_petModel(QVPetIsoObject& reactor, QVPetModel& reactorPet)
{
    QVPetRootGoal* reactorRoot = reactor.rootGoal();
    QVPetDoBehaviorGoal* reactorDecision = nullptr;
    // A player's request skips the Free test, but the reactor still needs a decision goal that
    // accepts the Urgent reason. Without a root or decision goal the pointer stays null and the
    // attempt fails below.
    if (reactorRoot && (m_userInitiated || reactorRoot->currentPetState() == QVPetState::Free))
        reactorDecision = reactorRoot->subGoalOfClass<QVPetDoBehaviorGoal>();
    const QVGoalInterruptReason reason
        = m_userInitiated ? QVGoalInterruptReason::Urgent : QVGoalInterruptReason::PetConversation;
    if (!reactorDecision || !reactorDecision->canSelfBeInterruptedWithReason(reason)) {
        setState(QVAIGoalState::Failed);
        return;
    }
    Ref<QVPetIsoObject> initiator = m_initiator.lock();
    QVPetModel* initiatorPet = initiator ? initiator->pet() : nullptr;
    if (!initiatorPet) {
        setState(QVAIGoalState::Failed);
        return;
    }
    const CGPoint reactorCell = QVPetGoalHelpers::objectGridPoint(&reactor);

    // The reactor settles on its cell and waits for the initiator.
    std::vector<Ref<QVAIGoal>> reactorGoals;
    LGPathParams settle;
    // The reactor's walk ends on the cell it already occupies, so cost is practically unlimited
    // here, while the initiator's approach is capped at 1000.
    settle.maxCost = uint32_t(INT_MAX);
    auto settleWalk = makeRef<QVGotoPointGoal>(reactorCell, settle, QVAIMovementParams::defaultPetWalkParams());
    settleWalk->setInterruptable(false);
    reactorGoals.push_back(settleWalk);
    Ref<QVWaitForPartnerGoal> wait = QVWaitForPartnerGoal::waitForPartnerGoalWithIsoObject(reactor);
    reactorGoals.push_back(wait);

    // The initiator walks up to the cell beside it.
    std::vector<Ref<QVAIGoal>> initiatorGoals;
    LGPathParams approach = QVDefaultPathParams();
    approach.maxCost = 1000;
    // With the reactor on cell (4, 7), the initiator heads for (5, 7).
    auto approachWalk = makeRef<QVGotoPointGoal>(CGPointMake(reactorCell.x + 1, reactorCell.y), approach,
        m_userInitiated ? QVAIMovementParams::userInteractionWalkParams() : QVAIMovementParams::defaultPetWalkParams());
    approachWalk->setInterruptable(false);
    initiatorGoals.push_back(approachWalk);
    // Holds the same wait goal that sits in the reactor's list. It must come after the walk and
    // before the talk turns, or the reactor would be released too early.
    initiatorGoals.push_back(makeRef<QVPartnerArrivedGoal>(wait));

    // Appends the turns behind the walk and wait steps, so it has to run before both lists are
    // moved into their conversation goals.
    createConversationWithInitiator_initiatorGoals_reactor_reactorGoal(
        *initiatorPet, initiatorGoals, reactorPet, reactorGoals);

    auto reactorConversation = makeRef<QVPetConversationGoal>(std::move(reactorGoals), m_userInitiated);
    reactorConversation->configure_reactor_isInitiator(initiator.get(), &reactor, false);
    // Replaces what the reactor was deciding to do. Every failure exit lies above this point, so a
    // refused attempt leaves the reactor's plans alone.
    reactorDecision->resetWithGoal(reactorConversation);

    auto initiatorConversation = makeRef<QVPetConversationGoal>(std::move(initiatorGoals), m_userInitiated);
    initiatorConversation->configure_reactor_isInitiator(initiator.get(), &reactor, true);
    addStep(initiatorConversation);

    Ref<QVPetDef> initiatorDef = initiatorPet->petDef();
    Ref<QVPetDef> reactorDef = reactorPet.petDef();
    QVAnalyticsManager::getInstance()->addEvent_action_name_value("Pet", "Interaction",
        platform::Value(initiatorDef ? initiatorDef->definitionIdentifier() : std::string()),
        platform::Value(reactorDef ? reactorDef->definitionIdentifier() : std::string()));
}

// Adds one part per turn to both lists, but only one side's part carries an emote; the other gets
// an empty one. With three turns the bubbles go initiator, reactor, initiator. Without a
// conversation key the timed turns still run, all with empty emotes.
void QVPetInteractWithPetGoal::createConversationWithInitiator_initiatorGoals_reactor_reactorGoal(QVPetModel& initiator,
    std::vector<Ref<QVAIGoal>>& initiatorGoals, QVPetModel& reactor, std::vector<Ref<QVAIGoal>>& reactorGoals)
{
    std::optional<QVConvoPairKey> key = initiator.initiateConvoForPet();
    // Gives 2 to 5 turns: a remainder of 0 yields 2, a remainder of 3 yields 5.
    const uint32_t turns = platform::Random::next() % 4 + 2;
    LDefinitionProxy<QVEmoteDef> reactorAnswer;
    bool showInitiator = true;
    for (uint32_t turn = 0; turn < turns; ++turn) {
        LDefinitionProxy<QVEmoteDef> initiatorEmote
            = key ? initiator.getConvoResponse_emoteDef(*key, reactorAnswer) : LDefinitionProxy<QVEmoteDef>();
        // Rolled once per turn, 2 or 3 seconds, and used for both pets; separate rolls would let
        // their turns drift apart.
        const double seconds = double((platform::Random::next() & 1) + 2);
        initiatorGoals.push_back(makeRef<QVConversationPartGoal>(
            seconds, showInitiator ? initiatorEmote : LDefinitionProxy<QVEmoteDef>(), 6));
        // Worked out even when it is not shown, because it feeds the initiator's response in the
        // next turn.
        reactorAnswer = key ? reactor.getConvoResponse_emoteDef(*key, initiatorEmote) : LDefinitionProxy<QVEmoteDef>();
        reactorGoals.push_back(makeRef<QVConversationPartGoal>(
            seconds, showInitiator ? LDefinitionProxy<QVEmoteDef>() : reactorAnswer, 9));
        showInitiator = !showInitiator;
    }
}

// The reactor's steps live in its own brain and would outlast this goal, so its root is reset too.
// A reactor that is gone or has no root is skipped.
void QVPetInteractWithPetGoal::interruptSelf(const Ref<QVAIGoal>& goal)
{
    QVAISequenceGoal::interruptSelf(goal);
    Ref<QVPetIsoObject> reactor = m_reactor.lock();
    if (QVPetRootGoal* root = reactor ? reactor->rootGoal() : nullptr)
        root->reset();
}

// ---- Emote interaction ----------------------------------------------------------------------

QVDoInteractionGoal::QVDoInteractionGoal(
    QVPetIsoObject& pet, const LDefinitionProxy<QVEmoteDef>& emote, double seconds, int32_t orient)
    : QVIdleGoal(float(seconds))
    , m_emote(emote)
    , m_orient(orient)
{
    setPetBehavior(QVBehaviorAnimType::Talk);
    setInterruptable(false);
    setIsoObject(&pet);
}

// The bubble needs a body to hang on; without one the idle runs with no bubble and the orientation
// is left as it was.
void QVDoInteractionGoal::activate()
{
    QVIdleGoal::activate();
    if (QVPetIsoObject* body = petIso()) {
        m_lootTarget = QVEmoteLootTarget::initWithEmote_isoObject_clickable(m_emote, body, false);
        m_lootTarget->attachEmote();
        body->setOrientation(m_orient);
    }
}

// Reports the interaction to the pet model whether or not a bubble was shown, then clears the
// bubble if activation made one.
void QVDoInteractionGoal::deactivate()
{
    if (QVPetModel* pet = this->pet())
        pet->didInteraction();
    if (m_lootTarget)
        m_lootTarget->clearEmote();
    QVIdleGoal::deactivate();
}
