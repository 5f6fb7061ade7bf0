/*
 * Assembles the town's walking figures and ties them to their brains and animations. A pet body
 * joins a rig, the avatar that dresses it, a root goal and a player that turns behaviour and
 * facing into an animation name. On each update the brain is stepped before the player, so a
 * behaviour the brain sets is animated in the same tick. Calls from the pet model arrive through
 * its delegate and are passed to the root goal. Hoplins use frame animations and a goal that
 * repeats an idle and a walk.
 */
#include "screens/town/objects/QVPetIsoObject.h"

#include "platform/foundation/LogGroups.h"
#include "view/engine/actions/CCRepeatForever.h"
#include "view/engine/support/CCArray.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "screens/town/ai/QVAIMovementParams.h"
#include "screens/town/ai/QVBehaviorAnimationPlayer.h"
#include "screens/town/ai/QVPetRootGoal.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVPetAvatar.h"
#include "view/engine/support/CCArray.h"
#include "view/world/nodes/LGShape.h"
#include "view/world/objects/LGWorld.h"
#include "view/world/rig/LGRigModel.h"

// ---- Rig animation by behaviour and facing --------------------------------------------------

Ref<QVRigAnimationPlayer> QVRigAnimationPlayer::initWithIsoObject(QVIsoObject& object, std::string rigType)
{
    auto player = makeRef<QVRigAnimationPlayer>();
    player->bind(object, std::move(rigType));
    return player;
}

void QVRigAnimationPlayer::bind(QVIsoObject& object, std::string rigType)
{
    // A plain pointer, because the object owns this player and a counted reference back would keep
    // both alive for good. The player must not be stepped after the object is gone.
    m_object = &object;
    m_rigType = std::move(rigType);
    LGSprite* holder = object.node();
    // The rig hangs under the object's sprite.
    Ref<LGRigModel> rig;
    // The first child that is a rig is taken. With none, the player gets no target here, and
    // update() stops after the base step while it has no rig.
    if (holder && holder->children())
        for (uint32_t i = 0; i < holder->children()->count() && !rig; ++i)
            rig = dynamicRefCast<LGRigModel>(Ref<CCNode>(static_cast<CCNode*>(holder->children()->objectAtIndex(i))));
    if (rig)
        initWithTarget(rig);
}

void QVRigAnimationPlayer::update(float seconds)
{
    LGRigAnimationPlayer::update(seconds);
    if (!m_object || !rigModel())
        return;
    const auto orientation = uint32_t(m_object->orientation());
    const std::string& behavior = m_object->behavior();
    // m_started is needed for the first tick: facing 0 with an empty behaviour equals the initial
    // remembered values and would otherwise look unchanged.
    if (m_started && orientation == m_lastOrient && behavior == m_lastBehavior)
        return;
    m_started = true;
    // Remembered before the name is looked up, so a missing animation is asked for once per change
    // and not on every tick.
    m_lastOrient = orientation;
    m_lastBehavior = behavior;
    const std::string front = m_rigType + "_" + behavior + "_fl";
    // Only the away bit picks the suffix: facing 10 (8 + 2) gives "_bl", while facing 8 gives
    // "_fl". The mirror bit does not alter the name, yet a change of it still plays the animation
    // again.
    std::string name = (orientation & kQVOrientationAwayBit) ? m_rigType + "_" + behavior + "_bl" : front;
    if (!animationExists(name))
        name = front;
    playAnimation(name);
}

// ---- Pets -----------------------------------------------------------------------------------

Ref<QVPetIsoObject> QVPetIsoObject::gameObjectWithRigModel_pet_justArrived(
    const Ref<LGRigModel>& rigModel, const Ref<QVPetAvatar>& avatar, bool justArrived)
{
    auto body = makeRef<QVPetIsoObject>();
    // The rig has to hang under the node before the animation player is made below, because the
    // player searches the node's children for it.
    body->initWithRigModel(rigModel);
    body->m_rigModel = rigModel;
    body->m_avatar = avatar;
    body->setCollisionFlags(kQVCollisionPet);
    body->setCollisionEnabled(true);
    body->setGridBounds(CGRectMake(0, 0, 1, 1));
    body->setBehavior(QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType::IdleSad).value_or(std::string()));
    Ref<QVPetModel> pet(avatar ? avatar->pet() : nullptr);
    Ref<QVPetDef> def = pet ? pet->petDef() : nullptr;
    if (def)
        body->setObjectName(def->species());
    body->m_pet = pet;
    body->setAnimPlayer(QVRigAnimationPlayer::initWithIsoObject(*body, def ? def->rigType() : std::string()));
    auto brain = makeRef<QVPetRootGoal>(justArrived);
    brain->setIsoObject(body.get());
    body->setBrain(brain);
    // The rig may come from a caller with another data source, so it is pointed at this avatar,
    // which the body keeps alive in m_avatar.
    if (rigModel)
        rigModel->setDataSource(avatar.get());
    // Done last, so that the model's first call through the delegate finds a body that already has
    // its brain.
    if (pet)
        pet->setModelDelegate(body.get());
    return body;
}

Ref<QVPetIsoObject> QVPetIsoObject::gameObjectWithPet_justArrived(const Ref<QVPetModel>& pet, bool justArrived)
{
    Ref<QVPetAvatar> avatar = QVPetAvatar::avatarForPet(pet);
    return gameObjectWithRigModel_pet_justArrived(avatar->createRigModel(), avatar, justArrived);
}

Ref<QVPetIsoObject> QVPetIsoObject::gameObjectWithRigModel_petDef(
    const Ref<LGRigModel>& rigModel, const Ref<QVPetDef>& def)
{
    auto body = makeRef<QVPetIsoObject>();
    body->initWithRigModel(rigModel);
    body->m_rigModel = rigModel;
    // The avatar has a pet model of its own, but m_pet stays null. So update() skips the selection
    // check, and without a brain petState() answers Free.
    body->m_avatar = QVPetAvatar::avatarForPetDef(def);
    body->setAnimPlayer(QVRigAnimationPlayer::initWithIsoObject(*body, def ? def->rigType() : std::string()));
    if (rigModel)
        rigModel->setDataSource(body->m_avatar.get());
    return body;
}

QVPetIsoObject::~QVPetIsoObject()
{
    // Both links are cut only if they still lead here. A newer body may have taken over the same
    // pet or rig, and clearing its link would leave it without calls or sprites.
    if (m_pet && m_pet->modelDelegate() == static_cast<QVPetModelDelegate*>(this))
        m_pet->setModelDelegate(nullptr);
    if (m_rigModel && m_rigModel->dataSource() == m_avatar.get())
        m_rigModel->setDataSource(nullptr);
}

void QVPetIsoObject::setPet(const Ref<QVPetModel>& pet)
{
    m_pet = pet;
}

void QVPetIsoObject::setBehavior(std::string behavior)
{
    // Taken before the base class overwrites it. Setting the same name twice therefore makes the
    // last and the current behaviour equal.
    m_lastBehavior = QVIsoObject::behavior();
    // The behaviours' animation names come from the downloaded tuning: a missing one is
    // reported, not fatal.
    if (behavior.empty())
        LLOG_ERROR(LogGroup::Pets,
            "Setting a NIL behavior anim on a pet iso object. This is BAD. The avatar animation "
            "player will churn.");
    QVIsoObject::setBehavior(std::move(behavior));
}

QVPetRootGoal* QVPetIsoObject::rootGoal() const
{
    auto* root = dynamic_cast<QVPetRootGoal*>(brain());
    // No brain is allowed and gives null, which the callers check for. A brain of another class is
    // a programming error.
    QV_ASSERT(root || !brain(), "Pet brain of unexpected goal class.");
    return root;
}

int32_t QVPetIsoObject::petState()
{
    QVPetRootGoal* root = rootGoal();
    return int32_t(root ? root->currentPetState() : QVPetState::Free);
}

bool QVPetIsoObject::isSelected()
{
    // Selection here follows from the brain's state and is separate from the base class's
    // selected(). A body without a brain counts as Free and so is not selected.
    const int32_t state = petState();
    return state == int32_t(QVPetState::ShowingEmote) || state == int32_t(QVPetState::Controlled);
}

void QVPetIsoObject::update(float seconds)
{
    QVIsoObject::update(seconds);
    if (!m_pet)
        return;
    const bool selected = isSelected();
    // The model's flag doubles as the last known state, so the appearance is reloaded only on the
    // tick where selection flips. The base step has run by now, so the brain's state is this
    // tick's.
    if (selected != m_pet->isSelected()) {
        m_pet->setIsSelected(selected);
        if (m_rigModel)
            m_rigModel->reloadAppearance();
    }
}

void QVPetIsoObject::petIsBeingDestroyed()
{
    // Paired behaviours are ended while the body is still in its world, since removal disposes the
    // brain.
    if (QVPetRootGoal* root = rootGoal())
        root->cleanupPairedBehaviors();
    // Kept alive to the end of this pass of the run loop.
    Ref<QVPetIsoObject> keep(this);
    // The empty task exists for the reference it captures: removal may drop the last other one
    // while this method is still running.
    platform::RunLoop::main().perform([keep] {});
    if (LGWorld* w = world())
        w->removeObject(*this);
}

void QVPetIsoObject::snapPetAway()
{
    // Like the two methods below, this leaves the work to the root goal and does nothing for a
    // body without a brain.
    if (QVPetRootGoal* root = rootGoal())
        root->snapPetAway();
}

void QVPetIsoObject::sendPetAway_timeout(QVLandmarkModel& landmark, double seconds)
{
    if (QVPetRootGoal* root = rootGoal())
        root->sendPetAway_timeout(&landmark, seconds);
}

void QVPetIsoObject::bringPetBack(QVLandmarkModel& landmark)
{
    if (QVPetRootGoal* root = rootGoal())
        root->bringPetBack(&landmark);
}

void QVPetIsoObject::buildingEntered_building(QVBuildingIsoObject&)
{
    playPoofAnim();
}

Ref<QVAIMovementParams> QVPetIsoObject::movementParams()
{
    return QVAIMovementParams::defaultPetWalkParams();
}

std::string QVPetIsoObject::getBehaviorForRandomIdle()
{
    return QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType::IdleHappy).value_or(std::string());
}

Ref<platform::Object> QVPetIsoObject::getDelightTargetModel()
{
    return m_pet;
}

LGShape* QVPetIsoObject::outline() const
{
    CGRect bounds = const_cast<QVPetIsoObject*>(this)->worldBounds();
    const float w = bounds.size.width, h = bounds.size.height;
    const CGPoint points[] = { CGPointMake(0, 0), CGPointMake(0, h), CGPointMake(w, h), CGPointMake(w, 0) };
    // A new shape is made on each call from the current bounds, with corners relative to their
    // origin: 40 by 60 gives (0,0), (0,60), (40,60), (40,0). The member owns it, so a returned
    // pointer must not be kept past the next call.
    m_tapOutline = makeRef<LGShape>();
    m_tapOutline->initWithPoints_capacity_rect(points, 4, bounds);
    return m_tapOutline.get();
}

float QVPetIsoObject::depth() const
{
    LGWorld* w = world();
    if (!w)
        return 0.1f - worldPosition().y;
    // A smaller y gives a greater depth. In a world 20 tiles high with tiles 32 high, y = 100
    // gives 540.1 and y = 200 gives 440.1. Without a world only the height term is dropped, so the
    // order by y is the same.
    return w->dimensions().height * w->tileSize().height - worldPosition().y + 0.1f;
}

void QVPetIsoObject::updateVertexZ(float z)
{
    if (LGSprite* sprite = node())
        sprite->setVertexZ(z);
    // The rig hangs under the holder sprite, and its bones are what is drawn: they sort
    // by their own depth, so they take the pet's (or they would all sort at the back).
    if (m_rigModel)
        m_rigModel->setVertexZ(z);
}

// ---- Hoplins --------------------------------------------------------------------------------

Ref<QVHoplinIsoObject> QVHoplinIsoObject::gameObject()
{
    auto hoplin = makeRef<QVHoplinIsoObject>();
    hoplin->initWithNodeKey_isoWidth_isoHeight("hoplin", 1, 1);
    hoplin->setObjectName("hoplin");
    hoplin->setCollisionFlags(kQVCollisionHoplin);
    hoplin->setCollisionEnabled(true);
    hoplin->setBehavior("walk");
    auto brain = makeRef<QVHoplinRootGoal>();
    brain->setIsoObject(hoplin.get());
    hoplin->setBrain(brain);
    hoplin->setAnimPlayer(QVBehaviorAnimationPlayer::initWithIsoObject(*hoplin));
    return hoplin;
}

Ref<QVAIMovementParams> QVHoplinIsoObject::movementParams()
{
    return QVAIMovementParams::hoplinMovementParams();
}

std::string QVHoplinIsoObject::getBehaviorForRandomIdle()
{
    return QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType::IdleHappy).value_or(std::string());
}

void QVHoplinRootGoal::activate()
{
    QVAISequenceGoal::activate();
    // Looping makes the idle and the walk repeat once both are done.
    setLoop(true);
}

void QVHoplinRootGoal::buildSteps()
{
    QVAISequenceGoal::buildSteps();
    // The remainder by 300, divided by 100, keeps the idle length below 3: a draw of 1234 leaves
    // 34, so 0.34.
    const double idle = double(platform::Random::next() % 300) / 100.0;
    addStep(makeRef<QVIdleGoal>(
        float(idle), QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType::IdleHappy).value_or(std::string())));
    addStep(makeRef<QVGotoRandomGoal>(QVAIMovementParams::hoplinMovementParams()));
}

void QVHoplinRootGoal::updateGoal(float seconds)
{
    QVAISequenceGoal::updateGoal(seconds);
    // Checked after the base step, because a walk can fail during it. A goal left as failed would
    // leave the Hoplin standing.
    if (state() == QVAIGoalState::Failed) {
        // Clearing leaves the goal inactive: the next tick starts it over.
        clearSteps();
        // Built only after clearing, so no old steps remain, and with a newly drawn idle length.
        buildSteps();
    }
}
