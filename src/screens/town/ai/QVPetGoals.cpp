/*
 * Runs the tree of goals that moves a pet through the town. A looping root goal runs a decision
 * goal, which draws a need by weight and adds the matching walk, visit, idle or delight goal as
 * steps. Updates go down through the base sequence, while the reported pet state comes back up
 * from the running step. Being sent away replaces the root's current work with an off-grid goal
 * until the pet is brought back. Control, waiting and item goals build on the same steps, and
 * several goals read their progress from which step is current.
 */
#include "screens/town/ai/QVPetGoals.h"

#include "base/core/LLogMacro.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVDebugSettingsServices.h"
#include "game/model/definitions/QVEmoteDef.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVPetControlDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/definitions/QVQuillvaleActivityCenter.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Services.h"
#include "screens/town/QVTownServices.h"
#include "screens/town/ai/QVEmoteLootTarget.h"
#include "screens/town/ai/QVPetInteractionGoals.h"
#include "screens/town/ai/QVPetTalkGoals.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "view/world/objects/LGWorld.h"

#include <utility>

namespace {

// The developer setting that sends every pet into the delight state.
constexpr unsigned kDebugForcePetsIntoDelight = 4;

CGPoint objectGridPoint(const QVIsoObject* object)
{
    // The origin stands for "in no world", so code that compares cells sees no movement there.
    if (!object || !object->world())
        return CGPointZero;
    return object->world()->gridPointFromWorldPoint(object->worldPosition());
}

std::string petDefIdentifier(const QVPetModel* pet)
{
    // Both the pet and its definition may be missing, as in the root's error log, where the cast
    // of the body can give null.
    Ref<QVPetDef> def = pet ? pet->petDef() : nullptr;
    return def ? def->definitionIdentifier() : std::string();
}

std::string behaviorAnim(QVBehaviorAnimType kind)
{
    return QVPetDefaultDef::behaviorAnim(kind).value_or(std::string());
}

void setNodeVisible(QVIsoObject* object, bool visible)
{
    if (LGSprite* sprite = object ? object->node() : nullptr)
        sprite->setVisible(visible);
}

// The player may tweet a pet's arrival when its kind asks for it.
void offerArrivalTweet(QVPetModel& pet)
{
    Ref<QVPetDef> def = pet.petDef();
    if (!def || !def->tweetArrival())
        return;
    const std::string text = LStringTable::sharedStrings()->stringForKey_replacements(
        "twitter.petArrived", { { "pet", platform::Value(def->storeDisplayName()) } });
    platform::Services::get<QVTownShareServices>()->displayTwitterUIWithText_image_reason(
        text, def->fullSizeImage(), "pet_arrival");
}

} // namespace

// ---- Movement presets of pets ---------------------------------------------------------------

Ref<QVAIMovementParams> QVAIMovementParams::defaultPetWalkParams()
{
    return createForSpeed_behavior(15.0f, behaviorAnim(QVBehaviorAnimType::Walk));
}

Ref<QVAIMovementParams> QVAIMovementParams::userInteractionWalkParams()
{
    // Without gameplay defaults the speed falls back to 0 and no null is followed.
    auto gameplay = QVGameplayDefaultDef::getDefault();
    return createForSpeed_behavior(gameplay ? gameplay->petInteractSpeed() : 0, behaviorAnim(QVBehaviorAnimType::Walk));
}

// ---- Buildings ------------------------------------------------------------------------------

QVBuildingIsoObject* QVBuildingIsoForModel(QVIsoObject& inWorldOf, const QVBuildingModel& model)
{
    LGWorld* world = inWorldOf.world();
    if (!world)
        return nullptr;
    for (const Ref<LGObject>& object : world->objectsInWorldWithIncFlags_excFlags(kQVCollisionBuilding, 0)) {
        auto* building = dynamic_cast<QVBuildingIsoObject*>(object.get());
        // Matches by id and not by pointer, so any model carrying the same buildingId() leads to
        // the building in the world.
        if (building && building->building() && building->building()->buildingId() == model.buildingId())
            return building;
    }
    return nullptr;
}

void QVAddGoToBuildingSteps_movement(
    QVAISequenceGoal& sequence, QVBuildingIsoObject& building, const Ref<QVAIMovementParams>& movement)
{
    auto walk = makeRef<QVGotoPointGoal>(building.getBuildingFront(), QVDefaultPathParams(), movement);
    sequence.addStep(walk);
    // The walk is built here and not left until the sequence reaches it, so it needs the
    // sequence's object first. The sequence must therefore have its own object before this
    // function is called.
    walk->setIsoObject(sequence.isoObject());
    walk->buildSteps();
}

// ---- Root -----------------------------------------------------------------------------------

QVPetRootGoal::QVPetRootGoal(bool petJustArrived)
    : m_petJustArrived(petJustArrived)
{
    // The root has no natural end: it loops over its steps, which is why updateGoal() treats
    // Completed as an error.
    setLoop(true);
}

void QVPetRootGoal::buildSteps()
{
    QVAISequenceGoal::buildSteps();
    if (m_petJustArrived) {
        addStep(makeRef<QVPetGoHomeGoal>(true));
        // Cleared once the trip is queued, so that a rebuild, for instance after a failure, yields
        // only a decision and does not repeat the move-in.
        m_petJustArrived = false;
    }
    addStep(makeRef<QVPetDoBehaviorGoal>());
}

void QVPetRootGoal::updateGoal(float seconds)
{
    QVAISequenceGoal::updateGoal(seconds);
    if (state() == QVAIGoalState::Failed) {
        // A fresh decision, started on the next update.
        clearSteps();
        buildSteps();
    }
    if (state() == QVAIGoalState::Completed) {
        auto* body = dynamic_cast<QVPetIsoObject*>(isoObject());
        LLOG_ERROR("Pets", "ERROR: Pet %@ stuck in AI state", petDefIdentifier(body ? body->pet() : nullptr));
    }
    // Closes every path above: after a failure or an unexpected completion the root goes on as
    // Active, so the pet keeps a working brain.
    if (state() != QVAIGoalState::Active)
        setState(QVAIGoalState::Active);
}

QVPetState QVPetRootGoal::internalGetCurrentPetState()
{
    // Before buildSteps() has run there is no step to ask, and the flag is still up; a new pet is
    // then reported as moving in.
    if (m_petJustArrived && !currentSubGoal())
        return QVPetState::MovingIn;
    return QVAISequenceGoal::internalGetCurrentPetState();
}

QVPetState QVPetRootGoal::currentPetState()
{
    const QVPetState state = internalGetCurrentPetState();
    QV_ASSERT(state != QVPetState::Unanswered, "Some AI goal has not implemented a state query handler!");
    return state;
}

void QVPetRootGoal::sendPetAway_timeout(QVBuildingModel* building, double seconds)
{
    // Done before the interruption, because the partner is found through the conversation goal,
    // which must still be among the sub goals.
    cleanupPairedBehaviors();
    attemptInterrupt_withReason(
        makeRef<QVPetOffGridGoal>(Ref<QVBuildingModel>(building), seconds), QVGoalInterruptReason::Urgent);
}

void QVPetRootGoal::snapPetAway()
{
    // As when sending a pet away, the partner is freed while the conversation can still be looked
    // up.
    cleanupPairedBehaviors();
    resetWithGoal(QVPetOffGridGoal::initForGameStart());
}

void QVPetRootGoal::bringPetBack(QVBuildingModel* building)
{
    QVIsoObject* body = isoObject();
    if (!body)
        return;
    QVBuildingIsoObject* buildingBody = building ? QVBuildingIsoForModel(*body, *building) : nullptr;
    // With no building given, or none in the world for that model, the pet is put on the grid
    // origin.
    body->setGridLocation(buildingBody ? buildingBody->getBuildingFront() : CGPointZero);
    setNodeVisible(body, true);
    // Restarted last, so that the next decision begins with the pet already placed and visible.
    reset();
}

void QVPetRootGoal::cleanupPairedBehaviors()
{
    // A pet in a conversation leaves its partner free to decide anew.
    auto* conversation = subGoalOfClass<QVPetConversationGoal>();
    if (!conversation)
        return;
    auto* self = dynamic_cast<QVPetIsoObject*>(isoObject());
    QVPetIsoObject* partner = conversation->otherActor(self);
    QV_ASSERT(partner, "Unexpected iso object type");
    // Calls reset() on the partner and not its cleanupPairedBehaviors(), which would find the same
    // conversation and lead back to this pet.
    if (QVPetRootGoal* partnerRoot = partner ? partner->rootGoal() : nullptr)
        partnerRoot->reset();
}

// ---- Decision -------------------------------------------------------------------------------

void QVPetDoBehaviorGoal::makeNewDecision()
{
    // Leftover steps would run ahead of the new choice, as the builders only add to the end.
    clearSteps();
    setState(QVAIGoalState::Active);
    buildNewDecisionGoalSteps();
}

QVPetState QVPetDoBehaviorGoal::internalGetCurrentPetState()
{
    const QVPetState state = QVAISequenceGoal::internalGetCurrentPetState();
    // Free is just the fallback: a step with its own answer, such as GoingHome from a trip home,
    // is passed on unchanged.
    return state == QVPetState::Unanswered ? QVPetState::Free : state;
}

void QVPetDoBehaviorGoal::buildNewDecisionGoalSteps()
{
    QVPetModel* pet = this->pet();
    if (!pet)
        return;
    // Refreshed first, so that the delight questions below are put to an up-to-date model.
    pet->updateDelightState();
    std::vector<std::string> candidates;
    if (pet->shouldGoIntoDelightState()) {
        // Reaching 100 matters only for a pet that should go into delight; it then gets the
        // completing goal and leaves without a draw.
        if (pet->currentDelight() >= 100) {
            m_lastNeed = "super_delight";
            addStep(QVPetDelightCompleteGoal::create());
            QVAnalyticsManager::getInstance()->addEvent_action_name_value(
                "Pet", "SuperDelight", platform::Value(petDefIdentifier(pet)), platform::Value());
            return;
        }
        candidates = { "afternoon_delight" };
    } else {
        candidates = { "wander", "social", "emote", "home", "item_interact", "idle" };
        // Here delight merely joins the six usual needs and competes by weight, whereas
        // shouldGoIntoDelightState() above replaces them.
        if (pet->canGoIntoDelightState())
            candidates.push_back("afternoon_delight");
    }
    // Comes after both lists and so overrules either; the single candidate is certain to be drawn
    // if its weight is above 0.
    if (platform::Services::get<QVDebugSettingsServices>()->test(kDebugForcePetsIntoDelight))
        candidates = { "afternoon_delight" };

    // Holds member pointers that are not bound to a goal, so one static table can serve every pet.
    static const std::vector<std::pair<std::string_view, void (QVPetDoBehaviorGoal::*)()>> builders = {
        { "wander", &QVPetDoBehaviorGoal::buildHangOutSteps },
        { "social", &QVPetDoBehaviorGoal::buildSocialSteps },
        { "emote", &QVPetDoBehaviorGoal::buildEmoteSteps },
        { "home", &QVPetDoBehaviorGoal::buildGoHomeSteps },
        { "item_interact", &QVPetDoBehaviorGoal::buildItemInteractSteps },
        { "afternoon_delight", &QVPetDoBehaviorGoal::buildAfternoonDelightSteps },
        { "idle", &QVPetDoBehaviorGoal::buildIdleSteps },
    };
    std::vector<QVBehavior> behaviors;
    int64_t total = 0;
    for (const std::string& need : candidates) {
        QVBehavior behavior;
        behavior.need = need;
        // Weights below 0 are treated as 0, which keeps the running sum from ever falling.
        behavior.weight = std::max(0, pet->weightForNeed(need));
        for (const auto& entry : builders)
            if (entry.first == need)
                behavior.buildGoalFunc = [method = entry.second](QVPetDoBehaviorGoal& goal) { (goal.*method)(); };
        total += behavior.weight;
        behaviors.push_back(std::move(behavior));
    }
    // Weights of 3, 0 and 2 give a total of 5 and a roll from 0 to 4. The sums are 64 bits wide,
    // so large 32-bit weights do not overflow them.
    const int64_t roll = total > 0 ? int64_t(platform::Random::next() % uint64_t(total)) : 0;
    // Wandering stands ready for the case that all weights are 0: the loop then finds no sum above
    // the roll.
    std::string chosen = "wander";
    std::function<void(QVPetDoBehaviorGoal&)> build = [](QVPetDoBehaviorGoal& goal) { goal.buildHangOutSteps(); };
    int64_t sum = 0;
    for (const QVBehavior& behavior : behaviors) {
        sum += behavior.weight;
        // With weights 3, 0 and 2 the sums are 3, 3 and 5: rolls 0 to 2 take the first, rolls 3
        // and 4 the third. The strict comparison matters, since with >= a roll of 3 would still
        // take the first.
        if (sum > roll) {
            chosen = behavior.need;
            build = behavior.buildGoalFunc;
            break;
        }
    }
    m_lastNeed = chosen;
    if (build)
        build(*this);
}

void QVPetDoBehaviorGoal::buildHangOutSteps()
{
    addStep(makeRef<QVPetWanderGoal>());
}

void QVPetDoBehaviorGoal::buildSocialSteps()
{
    // Only the walk is queued here; if it meets a willing pet, it adds the interaction itself.
    addStep(makeRef<QVLookForInteractionGoal>(QVAIMovementParams::defaultPetWalkParams()));
}

void QVPetDoBehaviorGoal::buildEmoteSteps()
{
    addStep(makeRef<QVGotoRandomGoal>(QVAIMovementParams::defaultPetWalkParams()));
    addStep(makeRef<QVRandomIdleGoal>());
}

void QVPetDoBehaviorGoal::buildGoHomeSteps()
{
    addStep(makeRef<QVPetGoHomeGoal>(false));
}

void QVPetDoBehaviorGoal::buildItemInteractSteps()
{
    addStep(makeRef<QVPetGoHomeGoal>(false));
}

void QVPetDoBehaviorGoal::buildAfternoonDelightSteps()
{
    // This goal is queued for the ordinary delight; the one for a full delight is added directly
    // in the decision.
    addStep(makeRef<QVPetDelightGoal>());
    QVAnalyticsManager::getInstance()->addEvent_action_name_value(
        "Pet", "Delight", platform::Value(petDefIdentifier(pet())), platform::Value());
}

void QVPetDoBehaviorGoal::buildIdleSteps()
{
    addStep(QVIdleGoal::create_behavior(25.0, QVBehaviorAnimType::IdleHappy));
}

// ---- Wander ---------------------------------------------------------------------------------

void QVPetWanderGoal::buildSteps()
{
    QVAISequenceGoal::buildSteps();
    addStep(makeRef<QVGotoRandomGoal>(QVAIMovementParams::defaultPetWalkParams()));
    // Idles for 5 to 14 whole seconds: a random 27 leaves 7, plus 5 makes 12.
    addStep(makeRef<QVRandomIdleGoal>(float(platform::Random::next() % 10 + 5)));
}

// ---- Looking for a partner ------------------------------------------------------------------

void QVLookForInteractionGoal::buildSteps()
{
    // Remembering the start means that the first search waits until the pet has moved to another
    // cell.
    m_lastTile = objectGridPoint(isoObject());
    QVGotoRandomGoal::buildSteps();
}

void QVLookForInteractionGoal::updateGoal(float seconds)
{
    QVGotoRandomGoal::updateGoal(seconds);
    // The base update may have ended the walk, and a finished walk must not add an interaction any
    // more.
    if (state() != QVAIGoalState::Active)
        return;
    QVIsoObject* object = isoObject();
    const CGPoint tile = objectGridPoint(object);
    if (tile.x == m_lastTile.x && tile.y == m_lastTile.y)
        return;
    // Stored before the checks below, so a search that comes to nothing is not repeated in the
    // same cell.
    m_lastTile = tile;
    LGWorld* world = object ? object->world() : nullptr;
    if (!world)
        return;
    const LGWorld::Objects around = world->objectsInRect_incFlags_excFlags(object->worldBounds(), kQVCollisionPet, 0);
    if (around.empty())
        return;
    // Picks by remainder: with two pets around, a random 7 gives index 1, the second. The result
    // may be this pet itself, hence the comparison below.
    auto* other = dynamic_cast<QVPetIsoObject*>(around[platform::Random::next() % around.size()].get());
    if (!other || other == object || !other->pet() || !other->pet()->canInteract())
        return;
    QVPetRootGoal* otherRoot = other->rootGoal();
    QVAIGoal* otherStep = otherRoot ? otherRoot->currentSubGoal() : nullptr;
    // The partner must be busy with a step that allows an Ordinary interruption; a pet without a
    // current step is left alone.
    if (!otherStep || !otherStep->canSelfBeInterruptedWithReason(QVGoalInterruptReason::Ordinary))
        return;
    auto* me = dynamic_cast<QVPetIsoObject*>(object);
    auto* root = me ? me->rootGoal() : nullptr;
    auto* decision = root ? dynamic_cast<QVAISequenceGoal*>(root->currentSubGoal()) : nullptr;
    // Without a running sequence to carry the interaction, the walk just continues.
    if (!decision)
        return;
    decision->addStep(makeRef<QVPetInteractWithPetGoal>(Ref<QVPetIsoObject>(me), Ref<QVPetIsoObject>(other), false));
    setState(QVAIGoalState::Completed);
}

// ---- Going home -----------------------------------------------------------------------------

QVPetGoHomeGoal::QVPetGoHomeGoal(bool firstTime)
    : m_isFirstTimeHome(firstTime)
{
    // A trip home, and with it the move-in of a new pet, is marked as not to be interrupted.
    setInterruptable(false);
}

QVPetGoHomeGoal::~QVPetGoHomeGoal() = default;

QVBuildingIsoObject* QVPetGoHomeGoal::getHomeBuilding()
{
    if (m_homeLooked)
        return m_homeBuilding.get();
    QVPetModel* pet = this->pet();
    LGWorld* world = isoObject() ? isoObject()->world() : nullptr;
    if (!pet || !world)
        return nullptr;
    // Set only now that the pet and the world are known, and before the scan, so that a fruitless
    // scan counts as done too.
    m_homeLooked = true;
    for (const Ref<LGObject>& object : world->objectsInWorldWithIncFlags_excFlags(kQVCollisionBuilding, 0)) {
        auto* building = dynamic_cast<QVBuildingIsoObject*>(object.get());
        auto* house = building ? dynamic_cast<QVHousingModel*>(building->building()) : nullptr;
        if (house && house->buildingId() == pet->homeBuildingId()) {
            m_homeBuilding = Ref<QVBuildingIsoObject>(building);
            break;
        }
    }
    return m_homeBuilding.get();
}

bool QVPetGoHomeGoal::isAtHome() const
{
    return dynamic_cast<QVIdleGoal*>(currentSubGoal()) != nullptr;
}

void QVPetGoHomeGoal::buildSteps()
{
    QVAISequenceGoal::buildSteps();
    QVBuildingIsoObject* home = getHomeBuilding();
    if (!home) {
        // No walk or idle is queued in this case, so isAtHome() finds no idle and the move-in does
        // not run.
        setState(QVAIGoalState::Failed);
        return;
    }
    // A new pet walks at the speed used for player interaction, a resident at the ordinary walking
    // speed.
    QVAddGoToBuildingSteps_movement(*this, *home,
        m_isFirstTimeHome ? QVAIMovementParams::userInteractionWalkParams()
                          : QVAIMovementParams::defaultPetWalkParams());
    addStep(QVIdleGoal::create_behavior(m_isFirstTimeHome ? 5.0 : 20.0, QVBehaviorAnimType::IdleHappy));
}

void QVPetGoHomeGoal::activate()
{
    QVAISequenceGoal::activate();
    // The emote accompanies the new pet on its walk and is cleared on arrival in updateGoal().
    if (m_isFirstTimeHome) {
        m_lootTarget = QVEmoteLootTarget::initWithEmote_isoObject(QVEmoteDef::GetJustGotToTownEmote(), isoObject());
        m_lootTarget->attachEmote();
    }
}

void QVPetGoHomeGoal::updateGoal(float seconds)
{
    QVAISequenceGoal::updateGoal(seconds);
    // The base update comes first, so the arrival is noticed in the same update in which the idle
    // becomes the current step.
    if (m_isFirstTimeHome && !m_swappedSkin && isAtHome()) {
        m_swappedSkin = true;
        setNodeVisible(isoObject(), false);
        if (QVPetModel* pet = this->pet()) {
            Ref<QVPetModel> keep(pet);
            pet->informMoveInComplete();
            if (auto* house = dynamic_cast<QVHousingIsoObject*>(getHomeBuilding()))
                house->petArrivedForMoveIn();
            offerArrivalTweet(*pet);
        }
        if (m_lootTarget)
            m_lootTarget->clearEmote();
    }
    if (state() == QVAIGoalState::Completed)
        setNodeVisible(isoObject(), true);
}

QVPetState QVPetGoHomeGoal::internalGetCurrentPetState()
{
    const bool home = isAtHome();
    // A first trip goes from MovingIn to AtNewHome, a later one from GoingHome to AtHome; the
    // switch comes when the idle takes over from the walk.
    if (m_isFirstTimeHome)
        return home ? QVPetState::AtNewHome : QVPetState::MovingIn;
    return home ? QVPetState::AtHome : QVPetState::GoingHome;
}

// ---- Going to a building --------------------------------------------------------------------

QVGoToBuildingGoal::QVGoToBuildingGoal(const Ref<QVBuildingIsoObject>& building, double timeout)
    : m_destination(building)
    , m_timeout(timeout)
{
    setInterruptable(false);
}

void QVGoToBuildingGoal::buildSteps()
{
    QVAISequenceGoal::buildSteps();
    if (!m_destination) {
        // Failed is set ahead of the assert, so the goal still ends properly where the assert does
        // not stop the program.
        setState(QVAIGoalState::Failed);
        QV_ASSERT(false, "Destination must be supplied!");
        return;
    }
    QVIsoObject* object = isoObject();
    // Uses the object's own way of moving; the pet walk is needed only when there is no object to
    // ask.
    QVAddGoToBuildingSteps_movement(
        *this, *m_destination, object ? object->movementParams() : QVAIMovementParams::defaultPetWalkParams());
}

void QVGoToBuildingGoal::updateGoal(float seconds)
{
    QVAISequenceGoal::updateGoal(seconds);
    m_timeout -= seconds;
    // Fires when the walk, step 0, is done or the time is up. With a timeout of 10 and updates of
    // 0.5 seconds, the 20th leaves exactly 0 and the 21st goes below it. m_hasDisappeared stops
    // later updates from entering the building again.
    if ((stepIndex() > 0 || m_timeout < 0) && m_disappearAtEnd && !m_hasDisappeared && m_destination) {
        QVIsoObject* object = isoObject();
        if (!object)
            return;
        object->buildingEntered_building(*m_destination);
        // After a timeout the pet may still be on its way, so it is moved to the front of the
        // building before it vanishes.
        object->setGridLocation(m_destination->getBuildingFront());
        setNodeVisible(object, false);
        m_hasDisappeared = true;
    }
}

// ---- Off the grid ---------------------------------------------------------------------------

QVPetOffGridGoal::QVPetOffGridGoal(const Ref<QVBuildingModel>& building, double timeout)
    : m_timeout(timeout)
    , m_building(building)
{
    setInterruptable(false);
}

Ref<QVPetOffGridGoal> QVPetOffGridGoal::initForGameStart()
{
    return makeRef<QVPetOffGridGoal>(Ref<QVBuildingModel>(), 0);
}

void QVPetOffGridGoal::activate()
{
    QVAISequenceGoal::activate();
    auto* body = dynamic_cast<QVPetIsoObject*>(isoObject());
    // Kept so that deactivate() can move the pet from "home" back to the very activity it was
    // counted out of.
    m_leftActivity = body ? body->lastBehavior() : std::string();
    m_countedOut = true;
    QVQuillvaleActivityCenter::sharedActivityCenter().updatePetActivity_currentActivity(m_leftActivity, "home");
    if (hideImmediate())
        setNodeVisible(isoObject(), false);
}

void QVPetOffGridGoal::deactivate()
{
    // Left however it ends (brought back, or the brain starts over): the pet is counted in
    // again as it was counted out, so the counts come back up.
    if (std::exchange(m_countedOut, false))
        QVQuillvaleActivityCenter::sharedActivityCenter().updatePetActivity_currentActivity("home", m_leftActivity);
    QVAISequenceGoal::deactivate();
}

void QVPetOffGridGoal::buildSteps()
{
    QVAISequenceGoal::buildSteps();
    // A pet that is to vanish at once gets no walk and begins directly with the idle.
    if (!hideImmediate()) {
        QVIsoObject* object = isoObject();
        QVBuildingIsoObject* building = object && m_building ? QVBuildingIsoForModel(*object, *m_building) : nullptr;
        auto walk = makeRef<QVGoToBuildingGoal>(Ref<QVBuildingIsoObject>(building), m_timeout);
        walk->setDisappearAtEnd(true);
        addStep(walk);
    }
    // The idle of -1 has no end of its own and holds the goal open until bringPetBack() completes
    // it or the goal is dropped from outside.
    auto idle = QVIdleGoal::create_behavior(-1, QVBehaviorAnimType::IdleStatic);
    idle->setInterruptable(false);
    addStep(idle);
}

bool QVPetOffGridGoal::petIsHidden() const
{
    // The walk is a QVGoToBuildingGoal, so an idle as the current step means that the leaving part
    // is over.
    return dynamic_cast<QVIdleGoal*>(currentSubGoal()) != nullptr;
}

QVPetState QVPetOffGridGoal::internalGetCurrentPetState()
{
    return petIsHidden() ? QVPetState::Away : QVPetState::Leaving;
}

void QVPetOffGridGoal::bringPetBack(QVBuildingModel* building)
{
    QVIsoObject* object = isoObject();
    if (!object)
        return;
    setNodeVisible(object, true);
    object->playPoofAnim();
    QVBuildingIsoObject* body = building ? QVBuildingIsoForModel(*object, *building) : nullptr;
    object->setGridLocation(body ? body->getBuildingFront() : CGPointZero);
    // The endless idle would not finish by itself, so the whole goal is completed from here.
    setState(QVAIGoalState::Completed);
}

// ---- Player control -------------------------------------------------------------------------

QVPetControlGoal::QVPetControlGoal() = default;

void QVPetControlGoal::buildSteps()
{
    QVAISequenceGoal::buildSteps();
    // The resting state between requests, and the only one in which the goal may be left.
    addStep(QVIdleGoal::infinitePetIdleGoal());
}

bool QVPetControlGoal::isinInfiniteIdle()
{
    QVIdleGoal* idle = subGoalOfClass<QVIdleGoal>();
    // Also false when there is no idle at all, so an exit keeps waiting in that case.
    return idle && idle->isInfiniteIdle();
}

void QVPetControlGoal::handleControlRequest(const QVPetControlDef& control)
{
    Ref<QVIdleGoal> goal;
    switch (control.controlType()) {
    case QVPetControlDef::kControlDance:
        goal = QVIdleGoal::createDanceGoal(control.controlTime());
        break;
    case QVPetControlDef::kControlIdle:
        goal = QVIdleGoal::create_behavior(control.controlTime(), QVBehaviorAnimType::IdleHappy);
        break;
    default:
        return;
    }
    goal->setIsoObject(isoObject());
    // A requested action is marked as not to be interrupted, unlike the endless idle, which keeps
    // the setting from its constructor.
    goal->setInterruptable(false);
    resetWithGoal(goal);
}

void QVPetControlGoal::updateGoal(float seconds)
{
    QVAISequenceGoal::updateGoal(seconds);
    // A request still running keeps the goal alive although the exit flag is up; the flag is
    // simply tested again on the next update.
    if (m_exitWhenReady && isinInfiniteIdle())
        setState(QVAIGoalState::Completed);
}

// ---- Waiting for a partner ------------------------------------------------------------------

Ref<QVWaitForPartnerGoal> QVWaitForPartnerGoal::waitForPartnerGoalWithIsoObject(QVIsoObject& pet)
{
    // Waits 30 seconds at most; the duration of the underlying idle ends the wait if nobody comes.
    auto goal = makeRef<QVWaitForPartnerGoal>(30.0f, behaviorAnim(QVBehaviorAnimType::IdleHappy));
    goal->setInterruptable(false);
    goal->setIsoObject(&pet);
    return goal;
}

void QVWaitForPartnerGoal::updateGoal(float seconds)
{
    QVIdleGoal::updateGoal(seconds);
    // Reduces the outcome to two states: Completed if the partner came or the time ran out, and
    // Active for everything else, so a base state such as Failed does not end the wait.
    setState(
        m_partnerArrived || state() == QVAIGoalState::Completed ? QVAIGoalState::Completed : QVAIGoalState::Active);
}

QVPartnerArrivedGoal::QVPartnerArrivedGoal(const Ref<QVWaitForPartnerGoal>& waitingGoal)
    : m_waitingGoal(waitingGoal)
{
}

void QVPartnerArrivedGoal::updateGoal(float seconds)
{
    QVAIGoal::updateGoal(seconds);
    // Only the flag is passed over; the waiting goal acts on it in its own next update.
    if (m_waitingGoal)
        m_waitingGoal->setPartnerArrived(true);
    setState(QVAIGoalState::Completed);
}

// ---- Interacting with an item ---------------------------------------------------------------

QVInteractWithObjectGoal::QVInteractWithObjectGoal(
    CGPoint target, LGPathParams params, const Ref<QVAIMovementParams>& movement, const Ref<platform::Object>& item)
    : QVGotoPointGoal(target, std::move(params), movement)
    , m_item(item)
{
}

void QVInteractWithObjectGoal::buildSteps()
{
    QVGotoPointGoal::buildSteps();
    // The dance follows the walk only when the base could set the goal going.
    if (state() == QVAIGoalState::Active)
        addStep(QVIdleGoal::createDanceGoal(3.0));
}

void QVInteractWithObjectGoal::updateGoal(float seconds)
{
    QVGotoPointGoal::updateGoal(seconds);
    // By now the three-second dance is over as well, so the notice marks the end of the
    // interaction and not the arrival.
    if (state() == QVAIGoalState::Completed)
        QVGameNotifications::notifyGoalPet_interactingWithItem(Ref<platform::Object>(pet()), m_item);
}
