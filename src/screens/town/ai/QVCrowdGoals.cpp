/*
 * Gathers walkers in front of a house and sends them off again by swapping goals in their brains.
 * startCrowd puts a QVCrowdObjectGoal into the house's root goal; when that goal activates, it
 * gives each chosen walker a QVGoToGrandOpeningGoal and remembers the walker. celebrateAndDisperse
 * finds the same crowd goal through the house's brain, gives the remembered walkers a timed dance,
 * frees the crowd spots and takes the house's brain away. A walker whose brain is not a
 * QVAISequenceGoal is passed over in both phases.
 */
#include "screens/town/ai/QVCrowdGoals.h"

#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Services.h"
#include "screens/town/ai/QVAIMovementParams.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVHousingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "view/world/objects/LGWorld.h"

namespace {

// The walker's brain, when it is a sequence that can be handed a goal to run first.
QVAISequenceGoal* sequenceBrainOf(QVIsoObject& object)
{
    return dynamic_cast<QVAISequenceGoal*>(object.brain());
}

bool isLargerPet(QVIsoObject* object)
{
    // A null object, a walker that is not a pet, and a pet without a model or definition all count
    // as not larger.
    auto* pet = dynamic_cast<QVPetIsoObject*>(object);
    Ref<QVPetDef> definition = pet && pet->pet() ? pet->pet()->petDef() : Ref<QVPetDef>();
    return definition && definition->isLargerPet();
}

} // namespace

// ---- The house's brain -----------------------------------------------------------------

QVBuildingIsoObject* QVBuildingRootGoal::buildingIso() const
{
    return dynamic_cast<QVBuildingIsoObject*>(isoObject());
}

// ---- The crowd -------------------------------------------------------------------------

QVCrowdObjectGoal::QVCrowdObjectGoal(QVBuildingIsoObject* building)
    : m_buildingIso(building)
{
}

void QVCrowdObjectGoal::activate()
{
    QVAIGoal::activate();
    // Cleared before the early return below, so a goal activated again without a house or world
    // does not keep the walkers of its last run.
    m_crowdPets.clear();
    m_crowdHoplins.clear();
    // The goal holds the house weakly; this strong reference keeps it alive while the brains are
    // reset.
    Ref<QVBuildingIsoObject> house = m_buildingIso.lock();
    LGWorld* world = house ? house->world() : nullptr;
    if (!world)
        return;
    auto* housing = dynamic_cast<QVHousingModel*>(house->building());
    Ref<QVPetModel> occupant = housing ? housing->occupant() : Ref<QVPetModel>();
    for (const Ref<LGObject>& found : world->objectsInWorldWithIncFlags_excFlags(kQVCollisionPet, 0)) {
        auto* body = dynamic_cast<QVPetIsoObject*>(found.get());
        if (!body)
            continue;
        // About three pets in four join.
        if (platform::Random::next() % 100 <= 24)
            continue;
        // The draw above comes before these checks, so a pet that could not join anyway still uses
        // up a random number. Without an occupant the id comparison is skipped.
        QVPetModel* pet = body->pet();
        if (!pet || (occupant && occupant->petId() == pet->petId()) || !pet->isAvailableForCrowdCelebration())
            continue;
        QVAISequenceGoal* brain = sequenceBrainOf(*body);
        if (!brain)
            continue;
        brain->resetWithGoal(makeRef<QVGoToGrandOpeningGoal>(house.get(), 30.0f));
        m_crowdPets.push_back(Ref<QVIsoObject>(body));
    }
    for (const Ref<LGObject>& found : world->objectsInWorldWithIncFlags_excFlags(kQVCollisionHoplin, 0)) {
        auto* hoplin = dynamic_cast<QVIsoObject*>(found.get());
        // There is no draw here: a Hoplin stays out only when it has no sequence brain.
        QVAISequenceGoal* brain = hoplin ? sequenceBrainOf(*hoplin) : nullptr;
        if (!brain)
            continue;
        brain->resetWithGoal(makeRef<QVGoToGrandOpeningGoal>(house.get(), 30.0f));
        m_crowdHoplins.push_back(Ref<QVIsoObject>(hoplin));
    }
}

void QVCrowdObjectGoal::celebrateAndDisperse()
{
    // Removing the house's brain at the end can drop the last reference to this goal, so it holds
    // itself until the method returns.
    Ref<QVCrowdObjectGoal> protect(this);
    const std::string dance = QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType::Dance).value_or(std::string());
    for (std::vector<Ref<QVIsoObject>>* crowd : { &m_crowdPets, &m_crowdHoplins }) {
        for (const Ref<QVIsoObject>& member : *crowd) {
            // The brain is looked up again because it may have been replaced since the walker was
            // called in.
            QVAISequenceGoal* brain = sequenceBrainOf(*member);
            if (!brain)
                continue;
            // 3.00 to 5.99 seconds, each drawn anew.
            const double seconds = double(platform::Random::next() % 300) / 100.0 + 3.0;
            brain->resetWithGoal(makeRef<QVIdleGoal>(float(seconds), dance));
        }
        // The lists own their walkers, so clearing them lets go of those references; a second call
        // finds no one to send dancing.
        crowd->clear();
    }
    setState(QVAIGoalState::Completed);
    // The spots are free again for a later crowd; the house runs no goals afterwards.
    if (Ref<QVBuildingIsoObject> house = m_buildingIso.lock()) {
        house->clearCrowdSpots();
        // With the brain gone, another QVTownBrains::celebrateAndDisperse on this house returns
        // early, and startCrowd has to make a new root goal first.
        house->setBrain({});
    }
}

// ---- The walk to the grand opening -----------------------------------------------------

QVGoToGrandOpeningGoal::QVGoToGrandOpeningGoal(QVBuildingIsoObject* building, float)
    : m_targetBuilding(building)
{
}

void QVGoToGrandOpeningGoal::buildSteps()
{
    QVAISequenceGoal::buildSteps();
    if (!m_targetBuilding)
        return;
    // A larger pet stands at the building's own cell rather than its front.
    const CGPoint target
        = isLargerPet(isoObject()) ? m_targetBuilding->gridLocation() : m_targetBuilding->getBuildingFront();
    // The path walk ends at the shared target, and the besiege step goes on from there in a
    // straight line to the walker's own spot. After the idle, the last walk leads from that spot
    // back to the target. The besiege step gets the target too, as its fallback when no spot was
    // handed out.
    addStep(makeRef<QVGotoPointGoal>(target, QVAIMovementParams::userInteractionWalkParams()));
    addStep(makeRef<QVBesiegeGoal>(target, QVAIMovementParams::userInteractionWalkParams()));
    addStep(QVIdleGoal::create_behavior(-1, QVBehaviorAnimType::IdleHappy));
    addStep(makeRef<QVGotoPointGoal>(target, QVAIMovementParams::defaultPetWalkParams()));
}

// ---- The step onto a crowd spot --------------------------------------------------------

QVBesiegeGoal::QVBesiegeGoal(CGPoint gridTarget, const Ref<QVAIMovementParams>& movement)
    : QVGotoLinearGoal(gridTarget, movement)
{
}

void QVBesiegeGoal::activate()
{
    // The flag and the spot must be settled before the base activate at the end: it calls
    // getWorldTarget and getOrientationToTargetForObject, which are overridden here and depend on
    // them. Clearing the flag first keeps a goal that is activated again from walking to an old
    // spot.
    m_hasCrowdSpot = false;
    if (auto* opening = dynamic_cast<QVGoToGrandOpeningGoal*>(parentGoal()); opening && opening->targetBuilding()) {
        m_crowdSpot = opening->targetBuilding()->obtainCrowdSpot(isLargerPet(isoObject()));
        m_hasCrowdSpot = true;
    }
    m_originalWorldPoint = isoObject() ? isoObject()->worldPosition() : CGPointZero;
    QVGotoLinearGoal::activate();
}

CGPoint QVBesiegeGoal::getWorldTarget() const
{
    return m_hasCrowdSpot ? m_crowdSpot : QVGotoLinearGoal::getWorldTarget();
}

int32_t QVBesiegeGoal::getOrientationToTargetForObject() const
{
    // The base compares grid cells with the grid target, but a crowd spot is a world point, so the
    // facing is worked out from world points instead.
    return getOrientationToPoint(getWorldTarget());
}

int32_t QVBesiegeGoal::getOrientationToPoint(CGPoint worldPoint) const
{
    const CGPoint here = isoObject() ? isoObject()->worldPosition() : CGPointZero;
    // From (10, 20) to (30, 5) only x grows, which gives 5 + 4 = 9; to (30, 40) both grow, which
    // gives 10. An equal coordinate adds nothing, so standing on the point gives 5.
    return 5 + (here.x < worldPoint.x ? 4 : 0) + (here.y < worldPoint.y ? 1 : 0);
}

// ---- Breathing idle --------------------------------------------------------------------

void QVCharacterIdleBreathGoal::activate()
{
    // The base goes first, so the behaviour set below has the last word.
    QVIdleGoal::activate();
    if (QVIsoObject* object = isoObject())
        object->setBehavior(QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType::IdleHappy).value_or(std::string()));
}

// ---- The houses' brains for the town ---------------------------------------------------

void QVTownBrains::registerServices()
{
    platform::Services::set<QVTownBrainServices>(makeRef<QVTownBrains>());
}

Ref<QVAIComponent> QVTownBrains::makeBuildingRootGoal(QVHousingIsoObject& house)
{
    Ref<QVBuildingRootGoal> root = makeRef<QVBuildingRootGoal>();
    // buildingIso() reads the object that is set here.
    root->setIsoObject(&house);
    return root;
}

void QVTownBrains::startCrowd(QVHousingIsoObject& house)
{
    auto* root = dynamic_cast<QVBuildingRootGoal*>(house.brain());
    // A brain of another kind, or none, is replaced by a new root goal; a root goal already in
    // place is kept and only reset.
    if (!root) {
        house.setBrain(makeBuildingRootGoal(house));
        root = dynamic_cast<QVBuildingRootGoal*>(house.brain());
    }
    root->resetWithGoal(makeRef<QVCrowdObjectGoal>(&house));
}

void QVTownBrains::celebrateAndDisperse(QVHousingIsoObject& house)
{
    auto* root = dynamic_cast<QVAISequenceGoal*>(house.brain());
    if (!root)
        return;
    // The search covers the root's running goal first and then its list of steps; if neither holds
    // a crowd, nothing happens.
    QVCrowdObjectGoal* crowd = root->subGoalOfClass<QVCrowdObjectGoal>();
    // A crowd called in during this tick has not started yet: it is still a waiting step.
    for (size_t i = 0; !crowd && i < root->steps().size(); ++i)
        crowd = dynamic_cast<QVCrowdObjectGoal*>(root->steps()[i].get());
    if (crowd)
        crowd->celebrateAndDisperse();
}
