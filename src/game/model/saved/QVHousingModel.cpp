/*
 * Ties a building to one pet through a stored id and takes both through construction, move-in and
 * upgrade. The pet is looked up in the local stable on each call, so callers must cope with null.
 * Task events drive the flow: taskReadyForCompletion tells the view and unlocks the reward,
 * completeTask then starts the move-in or reports a finished dream house. Name and sprite both
 * pass through skinOverride, so they change together when the pet has moved in.
 */
#include "game/model/saved/QVHousingModel.h"

#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVTaskDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTaskModel.h"
#include "game/model/saved/QVTownServices.h"
#include "platform/foundation/Assert.h"

void QVHousingModel::initWithBuildingDef(Ref<LGameDefinitionProtocol> buildingDef)
{
    QVBuildingModel::initWithBuildingDef(std::move(buildingDef));
    // Starts the house empty, the state setOwner asserts before it stores a pet.
    m_currentOccupantId = kNoOccupant;
}

// Null for an empty house and also when there is no local stable, so a set id does not guarantee a
// pet.
Ref<QVPetModel> QVHousingModel::occupant() const
{
    if (m_currentOccupantId == kNoOccupant)
        return {};
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    return stable ? stable->petForPetId(m_currentOccupantId) : nullptr;
}

void QVHousingModel::setOwner(int64_t petId)
{
    // The order is fixed: the building gets its IDs first, then its one owner. Afterwards the id
    // changes only through another init or a load.
    QV_ASSERT(hasIdentifier(), "Building CANNOT be assigned an owner before its IDs are set!");
    QV_ASSERT(m_currentOccupantId == kNoOccupant, "Home is already occupied!");
    m_currentOccupantId = petId;
    markDirty();
}

Ref<LGameDefinitionProtocol> QVHousingModel::constructionTask() const
{
    // The pet's own house task wins over the building's. The base answer is used when there is no
    // pet, no pet definition or no task in it, so the result can change once setOwner has run.
    if (Ref<QVPetModel> pet = occupant()) {
        Ref<QVPetDef> petDef = pet->petDef();
        if (Ref<LGameDefinition> task = petDef ? petDef->houseConstructionTask() : nullptr)
            return task;
    }
    return QVBuildingModel::constructionTask();
}

void QVHousingModel::tryMoveInPet()
{
    // No move starts while a task is active, which is why completeTask runs the base class's
    // completion before calling this.
    if (activeTask())
        return;
    Ref<QVPetModel> pet = occupant();
    if (!pet)
        return;
    // The pet is given this building's id before the view is told, and the visuals are refreshed
    // last. The delegate is optional: without a view the move still goes ahead.
    pet->assignToHouse(buildingId());
    if (auto* view = delegateAs<QVHousingModelDelegate>())
        view->beginMovingInPet();
    petStartedMovingIn();
}

void QVHousingModel::completeTask()
{
    // Keeps the house alive to the end of the method, even if a call below releases the last
    // outside reference.
    Ref<QVHousingModel> protect(*this);
    QV_ASSERT(
        activeTask(), "House %qi being told to complete task, but has none!", static_cast<long long>(buildingId()));
    QVBuildingModel::completeTask();
    Ref<QVPetModel> pet = occupant();
    if (!pet)
        return;
    // A pet not yet assigned to its home means the first construction has ended, so it moves in
    // now. Otherwise this was later work, reported only if the result is the dream house.
    // isDreamHouse refuses a house under construction, so the test has to follow the base call.
    if (!pet->wasAssignedToHome())
        tryMoveInPet();
    else if (isDreamHouse())
        QVGameNotifications::notifyGoalDreamHouseBuilt(Ref<platform::Object>(pet));
}

void QVHousingModel::taskReadyForCompletion(QVTaskModel& task)
{
    Ref<QVHousingModel> protect(*this);
    QVBuildingModel::taskReadyForCompletion(task);
    Ref<QVPetModel> pet = occupant();
    if (!pet)
        return;
    // An assigned pet marks an upgrade: the view is told and the dream reward is unlocked here,
    // when the task becomes ready, not in completeTask. A pet neither assigned nor moved in marks
    // the first construction, which only the view hears of.
    if (pet->wasAssignedToHome()) {
        if (auto* view = delegateAs<QVHousingModelDelegate>())
            view->upgradeComplete();
        pet->unlockDreamReward();
    } else if (!pet->finishedMovingIn()) {
        if (auto* view = delegateAs<QVHousingModelDelegate>())
            view->initialConstructionComplete();
    }
}

void QVHousingModel::cleanupOnSale()
{
    Ref<QVPetModel> pet = occupant();
    if (!pet)
        return;
    // The business must lose its owner before the pet is destroyed, because it is found through
    // the pet. The local reference keeps the pet object valid through both steps.
    if (pet->wasAssignedToHome()) {
        if (Ref<QVBusinessModel> business = pet->getBusinessBuilding())
            business->assignOwner(nullptr);
    }
    if (Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable())
        stable->destroyPet(*pet);
}

Ref<QVSkinDef> QVHousingModel::skinOverride() const
{
    // With a task still running the base look shows. The skin applies when there is no task, or
    // when construction is ready but not yet completed.
    bool applies = !activeTask() || (isUnderConstruction() && activeTask()->readyForCompletion());
    if (!applies)
        return {};
    Ref<QVPetModel> pet = occupant();
    // Moving in lifts the surprise. A house without a pet passes this test and keeps its skin.
    if (pet && pet->finishedMovingIn())
        return {};
    Ref<QVHousingDef> house = dynamicRefCast<QVHousingDef>(QVDefinitionRef::resolve(buildingDefReference()));
    return house ? house->surpriseSkinDef() : nullptr;
}

std::string QVHousingModel::name() const
{
    Ref<QVSkinDef> skin = skinOverride();
    return skin ? skin->name() : QVBuildingModel::name();
}

std::string QVHousingModel::currentSpriteKey() const
{
    Ref<QVSkinDef> skin = skinOverride();
    return skin ? skin->spriteKey() : QVBuildingModel::currentSpriteKey();
}

bool QVHousingModel::isModelAvailableAsDelightTarget() const
{
    Ref<QVPetModel> pet = occupant();
    // An empty house, or one whose pet is still moving in, is no target even if the base class
    // allows it.
    return QVBuildingModel::isModelAvailableAsDelightTarget() && pet && pet->finishedMovingIn();
}

bool QVHousingModel::isStandardHouse() const
{
    return buildingDefReference() && QVTownServices::shared()->isDefaultHousingDef(*buildingDefReference());
}

// Null without a pet or pet definition. A result may still fail to resolve, which isDreamHouse and
// canUpgradeToDreamHouse check for themselves.
Ref<LGameDefinitionProtocol> QVHousingModel::occupantDreamHouseDef() const
{
    Ref<QVPetModel> pet = occupant();
    Ref<QVPetDef> petDef = pet ? pet->petDef() : nullptr;
    return petDef ? Ref<LGameDefinitionProtocol>(petDef->dreamHouseDef()) : nullptr;
}

bool QVHousingModel::isDreamHouse(Ref<LGameDefinitionProtocol> houseDef) const
{
    if (!houseDef)
        houseDef = occupantDreamHouseDef();
    return houseDef && houseDef->hasValidGameDefinition() && QVDefinitionRef::equal(houseDef, buildingDefReference())
        && !isUnderConstruction();
}

bool QVHousingModel::canUpgradeToDreamHouse() const
{
    Ref<QVPetModel> pet = occupant();
    // The pet must have settled in and no task may be active. Once upgradeToDreamHouse has swapped
    // the definition, the comparison below also turns false, so the same upgrade is not offered
    // twice.
    if (!pet || !pet->finishedMovingIn() || activeTask())
        return false;
    Ref<LGameDefinitionProtocol> dream = occupantDreamHouseDef();
    return dream && dream->hasValidGameDefinition() && !QVDefinitionRef::equal(dream, buildingDefReference());
}

Ref<LGameDefinitionProtocol> QVHousingModel::dreamHouseUpgradeDef() const
{
    return canUpgradeToDreamHouse() ? occupantDreamHouseDef() : nullptr;
}

std::string QVHousingModel::getDreamHouseUpgradeCostItem() const
{
    // When no upgrade is possible the definition is null and the cost item comes back empty, as it
    // does for a dream house without a valid construction task.
    Ref<QVBuildingDef> dream = dynamicRefCast<QVBuildingDef>(QVDefinitionRef::resolve(dreamHouseUpgradeDef()));
    if (!dream || !dream->constructionTask().hasValidGameDefinition())
        return {};
    return dream->constructionTask()->costItemId();
}

void QVHousingModel::upgradeToDreamHouse()
{
    if (!canUpgradeToDreamHouse())
        return;
    Ref<QVBuildingDef> dream = dynamicRefCast<QVBuildingDef>(QVDefinitionRef::resolve(occupantDreamHouseDef()));
    QV_ASSERT(dream, "Building %qi is being asked to upgrade, but has no dreamHouseDef!",
        static_cast<long long>(buildingId()));
    // The definition changes before the task starts. The task is read from the dream house itself,
    // because constructionTask() would prefer the pet's own house task.
    setBuildingDef(dream);
    internalStartTask(dream->constructionTask().proxy());
    updateVisuals();
    markDirty();
}

void QVHousingModel::forceFixUpDreamHouse()
{
    Ref<LGameDefinitionProtocol> dream = occupantDreamHouseDef();
    // Unlike upgradeToDreamHouse, this asks neither whether the pet has moved in nor whether a
    // task is running. Standard houses, occupants without a dream house and houses that already
    // match are left alone.
    if (isStandardHouse() || !dream || QVDefinitionRef::equal(dream, buildingDefReference()))
        return;
    setBuildingDef(dream);
    if (!activeTask())
        return;
    // A task started under the former definition must not run on, so it is dropped and the new
    // definition's task takes its place.
    dropActiveTask();
    Ref<QVBuildingDef> house = dynamicRefCast<QVBuildingDef>(QVDefinitionRef::resolve(dream));
    if (house)
        internalStartTask(house->constructionTask().proxy());
    markDirty();
}

void QVHousingModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVBuildingModel::initUsingLoader(loader);
    // A record without an occupant key (older saves) is an empty house, never one
    // occupied by a pet of id 0.
    const platform::Value& occupant = loader.numberForKey("coKey");
    m_currentOccupantId = occupant.isNull() ? kNoOccupant : occupant.longLongValue();
}

void QVHousingModel::persist(LPersistableObjectArchiver& archiver)
{
    QVBuildingModel::persist(archiver);
    // Written for an empty house too, as -1, which loads back as kNoOccupant.
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_currentOccupantId)), "coKey");
}
