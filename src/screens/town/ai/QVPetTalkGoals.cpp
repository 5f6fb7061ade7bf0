/*
 * Makes pets converse, show emotes and react to what the player picks for them. The unique emote
 * and delight goals start as a random stroll under a bubble; setDestination replaces the stroll
 * with a walk or a meeting, and updateGoal judges the result once the goal completes. The
 * reaction, a dance or a sad idle, is appended to the pet's decision goal, because the goal that
 * judged it is over by then. Bubbles are attached when a goal activates and cleared when it
 * deactivates.
 */
#include "screens/town/ai/QVPetTalkGoals.h"

#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/definitions/QVPetPersonalityDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/store/rewards/LRewardDef.h"
#include "game/store/rewards/QVDelightRewardDef.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Random.h"
#include "screens/town/ai/QVAIMovementParams.h"
#include "screens/town/ai/QVEmoteLootTarget.h"
#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/ai/QVPetInteractionGoals.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "view/world/objects/LGWorld.h"

#include <algorithm>

namespace {

// Gives null both for a null object and for one that is not a pet, so callers need just one check
// before they use the model.
QVPetModel* petModelOf(QVIsoObject* object)
{
    auto* pet = dynamic_cast<QVPetIsoObject*>(object);
    return pet ? pet->pet() : nullptr;
}

// A walk to the building's front where the player sent the pet.
Ref<QVGotoPointGoal> walkToFrontOf(QVBuildingIsoObject& building)
{
    return makeRef<QVGotoPointGoal>(
        building.getBuildingFront(), QVDefaultPathParams(), QVAIMovementParams::userInteractionWalkParams());
}

} // namespace

bool QVAppendToPetDecisionGoal(QVIsoObject* pet, const Ref<QVAIGoal>& goal)
{
    auto* root = pet ? dynamic_cast<QVAIGoal*>(pet->brain()) : nullptr;
    // The decision goal is not looked up by its class: whatever sequence the brain is running now
    // receives the step. A brain whose current step is a plain idle therefore gets nothing, and
    // the caller is told false.
    auto* decision = root ? dynamic_cast<QVAISequenceGoal*>(root->currentSubGoal()) : nullptr;
    if (!decision)
        return false;
    decision->addStep(goal);
    return true;
}

// ---- Conversation parts ----------------------------------------------------------------

QVConversationPartGoal::QVConversationPartGoal(double seconds, LDefinitionProxy<QVEmoteDef> emote, int32_t orient)
    : QVIdleGoal(float(seconds))
    , m_emote(std::move(emote))
    , m_orient(orient)
{
    // The emote alone decides the role: with one the pet talks, without one it stands still and
    // listens.
    setPetBehavior(m_emote ? QVBehaviorAnimType::Talk : QVBehaviorAnimType::IdleStatic);
    setInterruptable(false);
    setLoop(false);
}

void QVConversationPartGoal::activate()
{
    QVIdleGoal::activate();
    QVIsoObject* object = isoObject();
    if (!object)
        return;
    object->removeAllAccessories();
    // The bubble is created as not clickable, unlike those of the unique emote and delight goals,
    // which are made without that flag. A listening part creates none, hence the null checks on
    // m_lootTarget.
    if (m_emote)
        m_lootTarget = QVEmoteLootTarget::initWithEmote_isoObject_clickable(m_emote, object, false);
    object->setOrientation(m_orient);
    if (m_lootTarget)
        m_lootTarget->attachEmote();
}

void QVConversationPartGoal::deactivate()
{
    if (m_lootTarget)
        m_lootTarget->clearEmote();
    // Reported at the end of every part, listening ones included, and before the base class
    // deactivates the goal.
    if (QVPetModel* pet = petModelOf(isoObject()))
        pet->didInteraction();
    QVIdleGoal::deactivate();
}

// ---- Conversations ---------------------------------------------------------------------

QVPetConversationGoal::QVPetConversationGoal(std::vector<Ref<QVAIGoal>> initialGoals, bool userInitiated)
    : QVAISequenceGoal(std::move(initialGoals))
    , m_userInitiated(userInitiated)
{
}

void QVPetConversationGoal::configure_reactor_isInitiator(
    QVPetIsoObject* initiator, QVPetIsoObject* reactor, bool isInitiator)
{
    setInitiator(initiator);
    setReactor(reactor);
    m_isInitiator = isInitiator;
}

void QVPetConversationGoal::setInitiator(QVPetIsoObject* initiator)
{
    m_initiator = Weak<QVPetIsoObject>(initiator);
}

void QVPetConversationGoal::setReactor(QVPetIsoObject* reactor)
{
    m_reactor = Weak<QVPetIsoObject>(reactor);
}

void QVPetConversationGoal::activate()
{
    // configure_reactor_isInitiator, or both setters, must have been called before the goal
    // starts. The pointers are weak, so a body that has since gone also trips this check.
    QV_ASSERT(initiator() && reactor(), "ConversationGoal is incompletely configured!");
    QVAISequenceGoal::activate();
}

void QVPetConversationGoal::deactivate()
{
    // A goal deactivated again (disposed after it ended) has nothing more to tell.
    if (state() != QVAIGoalState::Inactive && m_isInitiator && m_userInitiated) {
        // Both pets hold such a goal, and the initiator flag keeps the reactor's from reporting
        // the same meeting a second time. The bodies are locked for the length of the call; if
        // either is gone, nothing is sent. All this precedes the base deactivate because it
        // depends on the state the goal still has.
        Ref<QVPetIsoObject> initiatorBody = m_initiator.lock();
        Ref<QVPetIsoObject> reactorBody = m_reactor.lock();
        if (initiatorBody && reactorBody)
            QVGameNotifications::notifyGoalPet_interactingWithPet(
                Ref<platform::Object>(initiatorBody->pet()), Ref<platform::Object>(reactorBody->pet()));
    }
    QVAISequenceGoal::deactivate();
}

QVPetIsoObject* QVPetConversationGoal::otherActor(const QVPetIsoObject* body) const
{
    return body == initiator() ? reactor() : initiator();
}

// ---- Unique emote ----------------------------------------------------------------------

void QVPetUniqueEmoteGoal::buildSteps()
{
    QVAISequenceGoal::buildSteps();
    addStep(makeRef<QVGotoRandomGoal>(QVAIMovementParams::defaultPetWalkParams()));
}

void QVPetUniqueEmoteGoal::activate()
{
    QVAISequenceGoal::activate();
    QVPetModel* pet = petModelOf(isoObject());
    // A pet without a personality has no unique emote: it takes the stroll without a bubble, and
    // updateGoal will count any building as the wrong one.
    Ref<QVPetPersonalityDef> personality = pet ? pet->personalityDef() : Ref<QVPetPersonalityDef>();
    if (!personality)
        return;
    m_lootTarget = QVEmoteLootTarget::initWithEmote_isoObject(personality->uniqueEmote(), isoObject());
    m_lootTarget->attachEmote();
}

void QVPetUniqueEmoteGoal::setDestination(QVBuildingIsoObject* building)
{
    // Passing null only forgets the earlier choice; the step in progress carries on.
    m_destination = nullptr;
    if (!building)
        return;
    Ref<QVGotoPointGoal> walk = walkToFrontOf(*building);
    if (QVAIGoal* step = currentSubGoal())
        step->setState(QVAIGoalState::Completed);
    attemptInterrupt_withReason(walk, QVGoalInterruptReason::Urgent);
    // This marks the walk as one to be judged: updateGoal ignores a completed goal that has no
    // destination, such as a stroll that ran its course.
    m_destination = Ref<QVBuildingIsoObject>(building);
}

bool QVPetUniqueEmoteGoal::attemptInterrupt_withReason(const Ref<QVAIGoal>& goal, QVGoalInterruptReason reason)
{
    if (!QVAISequenceGoal::attemptInterrupt_withReason(goal, reason))
        return false;
    notifyDelegateOfFailure();
    return true;
}

void QVPetUniqueEmoteGoal::updateGoal(float seconds)
{
    QVAISequenceGoal::updateGoal(seconds);
    if (!m_destination || state() != QVAIGoalState::Completed)
        return;
    QVPetModel* pet = petModelOf(isoObject());
    Ref<QVPetPersonalityDef> personality = pet ? pet->personalityDef() : Ref<QVPetPersonalityDef>();
    Ref<QVBuildingDef> building
        = m_destination->building() ? m_destination->building()->buildingDef() : Ref<QVBuildingDef>();
    // A personality that names no building can't be satisfied, so every destination then counts as
    // wrong. Otherwise the building's definition identifier must match exactly.
    const bool rightPlace = personality && building && !personality->uniqueEmoteBuilding().empty()
        && personality->uniqueEmoteBuilding() == building->definitionIdentifier();
    // Clearing the member makes sure the arrival is judged once, as later updates return early.
    // The local reference keeps the building alive until this method ends.
    Ref<QVBuildingIsoObject> protect = m_destination;
    m_destination = nullptr;
    if (rightPlace) {
        // The 5 second reaction goes to the parent sequence, since this goal is already Completed
        // and would not run another step.
        QVAppendToPetDecisionGoal(isoObject(), QVIdleGoal::create_behavior(5.0, QVBehaviorAnimType::Dance));
        notifyDelegateOfSuccess();
    } else {
        QVAppendToPetDecisionGoal(isoObject(), QVIdleGoal::create_behavior(5.0, QVBehaviorAnimType::IdleSad));
        notifyDelegateOfFailure();
    }
}

void QVPetUniqueEmoteGoal::deactivate()
{
    m_destination = nullptr;
    if (m_lootTarget)
        m_lootTarget->clearEmote();
    QVAISequenceGoal::deactivate();
}

QVPetState QVPetUniqueEmoteGoal::internalGetCurrentPetState()
{
    if (m_destination || dynamic_cast<QVIdleGoal*>(currentSubGoal()))
        return QVPetState::ShowingEmote;
    return QVPetState::GoingToEmote;
}

// ---- Delight ---------------------------------------------------------------------------

QVPetDelightGoal::~QVPetDelightGoal()
{
    // Covers a goal destroyed without being deactivated: the notification centre must not be left
    // with an observer that no longer exists. After a normal deactivate the flag is false and
    // nothing is done.
    if (m_observing)
        platform::NotificationCenter::defaultCenter().removeObserver(*this);
}

void QVPetDelightGoal::buildSteps()
{
    QVAISequenceGoal::buildSteps();
    addStep(makeRef<QVGotoRandomGoal>(QVAIMovementParams::defaultPetWalkParams()));
}

void QVPetDelightGoal::activate()
{
    QVAISequenceGoal::activate();
    m_lootTarget = QVEmoteLootTarget::initWithEmote_isoObject(QVEmoteDef::GetDelightExclamation(), isoObject());
    m_lootTarget->attachEmote();
    setLoop(false);
    // A goal activated twice without a deactivate in between registers only once.
    if (!m_observing) {
        platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
            *this, &QVPetDelightGoal::delightTargetWasRemoved, QVGameEvent::kDelightTargetRemoved, nullptr);
        m_observing = true;
    }
    // Comes last because it may fail the goal straight away, when nothing suitable is near the
    // pet.
    updateDelightTargetDef(drawCandidate());
}

Ref<platform::Object> QVPetDelightGoal::drawCandidate() const
{
    std::vector<Ref<platform::Object>> candidates = getCandidateDelightTargetDefs();
    if (candidates.empty())
        return {};
    // Kinds are listed once each, so ten buildings of one kind weigh no more in the draw than a
    // single one of another.
    return candidates[platform::Random::uniform(uint32_t(candidates.size()))];
}

void QVPetDelightGoal::updateDelightTargetDef(const Ref<platform::Object>& definition)
{
    QVPetModel* pet = petModelOf(isoObject());
    if (!pet)
        return;
    // An empty reference, or an object that is not a game definition, is stored as no wish.
    // Reading the wish back then treats both as a failure.
    pet->setCurrentDelightTarget(dynamicRefCast<LGameDefinition>(definition));
    if (pet->currentDelightTarget())
        return;
    setState(QVAIGoalState::Failed);
    pet->startDelightCooldown();
}

std::vector<Ref<platform::Object>> QVPetDelightGoal::getCandidateDelightTargetDefs() const
{
    std::vector<Ref<platform::Object>> candidates;
    QVIsoObject* self = isoObject();
    LGWorld* world = self ? self->world() : nullptr;
    if (!world)
        return candidates;
    // The search area is a 200 by 200 square around the pet, cut to the world. In a world 1000
    // wide, a pet at x = 500 searches 400 to 600. At x = 950 the square starts at 850 and is cut
    // to a width of 150. At x = 50 the start is raised from -50 to 0 but the width stays 200, so
    // the search reaches 150 to the right.
    const CGPoint p = world->worldPointFromGridPoint(self->gridLocation());
    const CGSize size = world->bounds().size;
    const float x0 = std::max(0.0f, std::min(p.x - 100, size.width));
    const float y0 = std::max(0.0f, std::min(p.y - 100, size.height));
    const CGRect square = CGRectMake(x0, y0, std::min(200.0f, size.width - x0), std::min(200.0f, size.height - y0));
    constexpr uint32_t kExcluded
        = kQVCollisionRoad | kQVCollisionBlockingRoad | kQVCollisionExpansion | kQVCollisionHoplin;
    for (const Ref<LGObject>& found : world->objectsInRect_incFlags_excFlags(square, 0, kExcluded)) {
        auto* object = dynamic_cast<QVIsoObject*>(found.get());
        // The pet itself lies inside the square and must be skipped, or it could wish for itself.
        if (!object || object == self || !object->isAvailableAsDelightTarget())
            continue;
        Ref<platform::Object> definition = object->getDelightTargetDef();
        if (definition && std::find(candidates.begin(), candidates.end(), definition) == candidates.end())
            candidates.push_back(std::move(definition));
    }
    return candidates;
}

void QVPetDelightGoal::delightTargetWasRemoved(platform::Notification& notification)
{
    const Ref<platform::Object>& removed = notification.object();
    QV_ASSERT(removed, "Delight target model in notification must not be nil!");
    // Failing the goal may lead to its release, so this reference keeps it alive until the handler
    // returns.
    Ref<QVPetDelightGoal> protect(this);
    // The very target the pet was sent to is gone. An empty wish fails the goal and starts the
    // cooldown, with no new draw.
    if (m_destination && m_destination->getDelightTargetModel() == removed) {
        updateDelightTargetDef({});
        return;
    }
    QVPetModel* pet = petModelOf(isoObject());
    if (!pet || !pet->currentDelightTarget())
        return;
    // Stays null for anything other than a building or a pet, and then can't equal the wish, which
    // is known to be set here.
    Ref<platform::Object> removedKind;
    if (auto* building = dynamic_cast<QVBuildingModel*>(removed.get()))
        removedKind = building->delightTargetDef();
    else if (auto* otherPet = dynamic_cast<QVPetModel*>(removed.get()))
        removedKind = otherPet->petDef();
    if (removedKind != Ref<platform::Object>(pet->currentDelightTarget()))
        return;
    // One removal doesn't spoil the wish while another target of the same kind is in reach.
    // Otherwise a new kind is drawn, and if there is none the goal fails.
    std::vector<Ref<platform::Object>> candidates = getCandidateDelightTargetDefs();
    if (std::find(candidates.begin(), candidates.end(), removedKind) != candidates.end())
        return;
    updateDelightTargetDef(drawCandidate());
}

void QVPetDelightGoal::setDestination(QVIsoObject* object)
{
    // Must precede the change of destination, because restoreColor works on m_destination and the
    // old building would keep its tint.
    restoreColor();
    m_destination = nullptr;
    if (!object)
        return;
    Ref<QVAIGoal> goal;
    if (auto* building = dynamic_cast<QVBuildingIsoObject*>(object)) {
        goal = walkToFrontOf(*building);
        if (QVAIGoal* step = currentSubGoal())
            step->setState(QVAIGoalState::Completed);
    } else if (auto* pet = dynamic_cast<QVPetIsoObject*>(object)) {
        auto* self = dynamic_cast<QVPetIsoObject*>(isoObject());
        // The last argument marks the meeting as asked for by the player.
        if (self)
            goal = makeRef<QVPetInteractWithPetGoal>(Ref<QVPetIsoObject>(self), Ref<QVPetIsoObject>(pet), true);
    } else {
        QV_ASSERT(false, "Unexepected destination class type!");
        return;
    }
    if (!goal)
        return;
    attemptInterrupt_withReason(goal, QVGoalInterruptReason::Urgent);
    // From here on updateGoal treats completion as an arrival to be judged, not as the end of a
    // stroll.
    m_destination = Ref<QVIsoObject>(object);
}

bool QVPetDelightGoal::attemptInterrupt_withReason(const Ref<QVAIGoal>& goal, QVGoalInterruptReason reason)
{
    if (reason != QVGoalInterruptReason::Urgent)
        return false;
    if (QVAIGoal* step = currentSubGoal())
        step->setState(QVAIGoalState::Failed);
    // With the stroll gone and the given goal as the only step, the end of that step is the end of
    // this goal, which is what updateGoal waits for. The base class version is not called.
    clearSteps();
    addStep(goal);
    // Undoes a state left by the step just dropped, so the new step gets its updates.
    setState(QVAIGoalState::Active);
    if (m_lootTarget) {
        m_lootTarget->clearEmote();
        m_lootTarget->attachEmote();
    }
    return true;
}

void QVPetDelightGoal::updateGoal(float seconds)
{
    QVAISequenceGoal::updateGoal(seconds);
    QVPetModel* pet = petModelOf(isoObject());
    if (m_destination && state() == QVAIGoalState::Completed) {
        // The kind is asked of the target on arrival and compared with the wish as it stands now,
        // which a removal may have redrawn in the meantime.
        Ref<platform::Object> shown = m_destination->getDelightTargetDef();
        const bool wished
            = pet && pet->currentDelightTarget() && shown == Ref<platform::Object>(pet->currentDelightTarget());
        if (wished) {
            // Comes before the delight amount is read, here and in goalSucceeded, so both see the
            // value after the event. At 100 or more neither the dance nor a reward is given at
            // this point.
            pet->delightEventOccurred();
            if (pet->currentDelight() < 100)
                QVAppendToPetDecisionGoal(isoObject(), QVIdleGoal::create_behavior(3.0, QVBehaviorAnimType::Dance));
            goalSucceeded();
        } else {
            QVAppendToPetDecisionGoal(isoObject(), QVIdleGoal::create_behavior(3.0, QVBehaviorAnimType::IdleSad));
            goalFailed();
        }
        // Only now, as the comparison above still needed the wish.
        if (pet)
            pet->setCurrentDelightTarget({});
    } else if (state() == QVAIGoalState::Failed) {
        if (pet)
            pet->setCurrentDelightTarget({});
        goalFailed();
    }
}

void QVPetDelightGoal::goalSucceeded()
{
    restoreColor();
    QVPetModel* pet = petModelOf(isoObject());
    if (!pet || pet->currentDelight() >= 100)
        return;
    Ref<QVPetDef> definition = pet->petDef();
    // Each link may be missing: the pet's definition, its reward reference, a valid target for it
    // or the right type. Any gap leaves the reference empty and the method ends without a reward.
    Ref<QVDelightRewardDef> rewards
        = definition && definition->delightRewardDef() && definition->delightRewardDef()->hasValidGameDefinition()
        ? dynamicRefCast<QVDelightRewardDef>(definition->delightRewardDef()->definition())
        : Ref<QVDelightRewardDef>();
    // The reward depends on the amount reached, and some amounts may have none.
    Ref<LRewardDef> reward = rewards ? rewards->getRewardForDelightAmount(pet->currentDelight()) : Ref<LRewardDef>();
    if (!reward)
        return;
    Ref<QVGrantRewardNotificationData> data = QVGrantRewardNotificationData::createForDef_gridLocation(
        Ref<platform::Object>(reward), isoObject()->gridLocation());
    // Tells whoever handles the grant which pet earned it.
    data->rewardContext().set("pet", platform::Value(Ref<platform::Object>(pet)));
    data->setStagger(true);
    QVGameNotifications::notifyGrantReward(data);
}

void QVPetDelightGoal::goalFailed()
{
    restoreColor();
}

void QVPetDelightGoal::restoreColor()
{
    // Only buildings are set back to white, the neutral tint; a pet as destination is left alone.
    // With no destination the cast gives null and nothing happens, so this can be called
    // repeatedly.
    if (dynamic_cast<QVBuildingIsoObject*>(m_destination.get()))
        m_destination->setColor(ccc3(255, 255, 255));
}

void QVPetDelightGoal::deactivate()
{
    if (m_observing) {
        platform::NotificationCenter::defaultCenter().removeObserver(*this);
        m_observing = false;
    }
    // The colour is restored while the building is still known; after the next line it could no
    // longer be reached.
    restoreColor();
    m_destination = nullptr;
    if (m_lootTarget)
        m_lootTarget->clearEmote();
    QVAISequenceGoal::deactivate();
}

// ---- Delight complete ------------------------------------------------------------------

QVPetDelightCompleteGoal::QVPetDelightCompleteGoal()
    : QVIdleGoal(-1)
{
    setPetBehavior(QVBehaviorAnimType::Dance);
}

Ref<QVPetDelightCompleteGoal> QVPetDelightCompleteGoal::create()
{
    return makeRef<QVPetDelightCompleteGoal>();
}

void QVPetDelightCompleteGoal::activate()
{
    QVIdleGoal::activate();
    // A new bubble is made at each activation, and deactivate clears it.
    m_lootTarget = QVEmoteLootTarget::initWithEmote_isoObject(QVEmoteDef::GetDelightRewardEmote(), isoObject());
    m_lootTarget->attachEmote();
}

void QVPetDelightCompleteGoal::deactivate()
{
    // The bubble is null if the goal never got as far as activate.
    if (m_lootTarget)
        m_lootTarget->clearEmote();
    QVIdleGoal::deactivate();
}
