/*
 * Runs a placed building from its definition to its saved record: picks the model kind, answers
 * questions about skin, levels and upgrades through the definition, and drives one timed task at a
 * time. internalStartTask creates the task and makes the building its delegate;
 * taskReadyForCompletion then either completes it or leaves it for a later completeTask.
 * Completion sends the goal and reward notices, drops the task and tries to start the next
 * product. The kept reward belongs to the active task, so dropping the task drops the reward too.
 */
#include "game/model/saved/QVBuildingModel.h"

#include "base/core/LAudioSystem.h"
#include "base/core/LLogMacro.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVTaskDef.h"
#include "game/model/definitions/QVTownDefaultDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVRoadModel.h"
#include "game/model/saved/QVTaskModel.h"
#include "game/model/saved/QVTownDecorationModel.h"
#include "game/model/saved/QVTownServices.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"

namespace {

constexpr QVUISound kHammerSound = 17; // a construction starts

} // namespace

// Other references can keep the task alive after the building is gone, so its link back to the
// building is cut here.
QVBuildingModel::~QVBuildingModel()
{
    if (m_activeTask)
        m_activeTask->setTaskDelegate(nullptr);
}

// The resolved definition only selects the model class; the model itself stores the reference that
// was passed in. A definition matching none of the five kinds gives an empty ref.
Ref<QVBuildingModel> QVBuildingModel::createForBuildingDef(Ref<LGameDefinitionProtocol> buildingDef)
{
    Ref<LGameDefinition> definition = QVDefinitionRef::resolve(buildingDef);
    Ref<QVBuildingModel> model;
    if (dynamicRefCast<QVHousingDef>(definition))
        model = makeRef<QVHousingModel>();
    else if (dynamicRefCast<QVBusinessDef>(definition))
        model = makeRef<QVBusinessModel>();
    else if (dynamicRefCast<QVLandmarkDef>(definition))
        model = makeRef<QVLandmarkModel>();
    else if (dynamicRefCast<QVTownDecorationDef>(definition))
        model = makeRef<QVTownDecorationModel>();
    else if (dynamicRefCast<QVRoadDef>(definition))
        model = makeRef<QVRoadModel>();
    if (model)
        model->initWithBuildingDef(std::move(buildingDef));
    return model;
}

void QVBuildingModel::initWithBuildingDef(Ref<LGameDefinitionProtocol> buildingDef)
{
    // The field starts at 0, which is neither orientation code, so a new building needs a real one
    // here; a loaded building takes its saved value instead.
    m_gridOrientation = kOrientationRight;
    m_buildingDef = std::move(buildingDef);
}

void QVBuildingModel::copyDefaultsFromDef(const QVBuildingDefaultDef& defaults)
{
    m_isDefaultOffGrid = defaults.isOffGrid();
    m_isDefaultLockPlacement = defaults.lockPlacement();
    markDirty();
}

void QVBuildingModel::setupIdentifier_buildingId(int64_t townId, int64_t buildingId)
{
    m_townId = townId;
    m_buildingId = buildingId;
    markDirty();
}

// Resolves the reference on each call and gives none when the result is not a building definition,
// so callers check before using it.
Ref<QVBuildingDef> QVBuildingModel::buildingDef() const
{
    return dynamicRefCast<QVBuildingDef>(QVDefinitionRef::resolve(m_buildingDef));
}

void QVBuildingModel::setGridLocation(float x, float y)
{
    // Setting the same place again returns early, so it does not mark the model dirty.
    if (m_gridLocation.x == x && m_gridLocation.y == y)
        return;
    m_gridLocation = { x, y };
    markDirty();
}

void QVBuildingModel::setSoftCurrencySellPrice(int32_t price)
{
    if (price == m_softCurrencySellPrice)
        return;
    m_softCurrencySellPrice = price;
    markDirty();
}

QVBuildingModelDelegate* QVBuildingModel::modelDelegate() const
{
    return delegateAs<QVBuildingModelDelegate>();
}

void QVBuildingModel::setModelDelegate(platform::Object* delegate)
{
    // An expired link locks to null, so passing null then counts as no change and nothing is
    // redrawn. The link is not part of the saved record, which is why nothing is marked dirty.
    if (m_modelDelegate.lock().get() == delegate)
        return;
    m_modelDelegate = delegate;
    updateVisuals();
}

void QVBuildingModel::updateVisuals()
{
    if (QVBuildingModelDelegate* view = modelDelegate())
        view->updateVisuals();
}

// ---- Definition views --------------------------------------------------------------------

std::string QVBuildingModel::name() const
{
    Ref<QVSkinDef> skin = getSkinDef();
    return skin ? skin->name() : std::string();
}

Ref<QVSkinDef> QVBuildingModel::getSkinDef() const
{
    // The skin proxy is checked for a valid definition before skinDef() is asked for, so a
    // building with a missing skin gives none, and name() an empty string.
    Ref<QVBuildingDef> definition = buildingDef();
    return definition && definition->skinProxy() && definition->skinProxy()->hasValidGameDefinition()
        ? definition->skinDef()
        : nullptr;
}

float QVBuildingModel::rewardLevel() const
{
    Ref<QVBuildingDef> definition = buildingDef();
    return definition ? definition->rewardLevel() : 0;
}

float QVBuildingModel::buildingLevel() const
{
    Ref<QVBuildingDef> definition = buildingDef();
    return definition ? definition->buildingLevel() : 0;
}

std::vector<Ref<LGameDefinitionProtocol>> QVBuildingModel::getUpgradesArray() const
{
    std::vector<Ref<LGameDefinitionProtocol>> upgrades;
    Ref<QVBuildingDef> definition = buildingDef();
    if (!definition)
        return upgrades;
    for (const LDefinitionProxy<QVBuildingUpgradeDef>& upgrade : definition->upgrades())
        upgrades.emplace_back(upgrade.proxy());
    return upgrades;
}

// The upgrade level is a direct index into the upgrades: with 3 entries, levels 0 to 2 give a
// definition, while 3 or a negative level gives none.
Ref<LGameDefinitionProtocol> QVBuildingModel::currentLevelDef() const
{
    std::vector<Ref<LGameDefinitionProtocol>> upgrades = getUpgradesArray();
    return m_upgradeLevel >= 0 && size_t(m_upgradeLevel) < upgrades.size() ? upgrades[m_upgradeLevel] : nullptr;
}

Ref<LGameDefinitionProtocol> QVBuildingModel::nextUpgradeLevelDef() const
{
    std::vector<Ref<LGameDefinitionProtocol>> upgrades = getUpgradesArray();
    // With 3 upgrades, level 1 gives entry 2 and level 2 gives none. The size is made signed
    // before subtracting: an empty list gives -1, so level 0 stops here, whereas an unsigned size
    // would wrap to a huge number and let the index through.
    if (m_upgradeLevel < 0 || int64_t(m_upgradeLevel) >= int64_t(upgrades.size()) - 1)
        return {};
    return upgrades[m_upgradeLevel + 1];
}

Ref<LGameDefinitionProtocol> QVBuildingModel::getBaseBuildingDef() const
{
    std::vector<Ref<LGameDefinitionProtocol>> upgrades = getUpgradesArray();
    // The base building is entry 1, not entry 0, so a list with a single entry has none.
    return upgrades.size() > 1 ? upgrades[1] : nullptr;
}

// ---- Tasks ------------------------------------------------------------------------------

Ref<LGameDefinitionProtocol> QVBuildingModel::constructionTask() const
{
    Ref<QVBuildingDef> definition = buildingDef();
    return definition ? definition->constructionTask().proxy() : nullptr;
}

Ref<LGameDefinitionProtocol> QVBuildingModel::productTaskDef() const
{
    Ref<QVBuildingDef> definition = buildingDef();
    return definition ? definition->productTask().proxy() : nullptr;
}

void QVBuildingModel::startConstructionTask()
{
    internalStartTask(constructionTask());
    updateVisuals();
    markDirty();
}

// Starts a task of any kind. It refuses a missing or invalid definition, and also refuses while
// another task is active, so a running task has to be dropped first. Returns true only when a new
// task was created.
bool QVBuildingModel::internalStartTask(const Ref<LGameDefinitionProtocol>& taskDef)
{
    if (!taskDef || !taskDef->hasValidGameDefinition() || m_activeTask)
        return false;
    m_activeTask = QVTaskModel::initForTaskDef(taskDef);
    // A reward kept from an earlier task must not be paid for this one.
    m_activeTaskReward = nullptr;
    m_activeTask->setTaskDelegate(this);
    // isUnderConstruction compares the active task with the construction and upgrade definitions,
    // so it gives the right answer only after m_activeTask is set.
    bool underConstruction = isUnderConstruction();
    if (underConstruction)
        LAudioSystem::petsAudioSystem()->playUISound(kHammerSound);
    markDirty();
    if (underConstruction)
        QVGameNotifications::notifyDelightTargetRemoved(Ref<platform::Object>(*this));
    return true;
}

bool QVBuildingModel::startProductTask()
{
    // canStartProductTask is the subclass's veto; a business, for example, refuses while it has no
    // owner.
    if (!canStartProductTask())
        return false;
    if (!internalStartTask(productTaskDef()))
        return false;
    updateVisuals();
    return true;
}

void QVBuildingModel::dropActiveTask()
{
    if (!m_activeTask)
        return;
    // The link is cut before the reference is released, so a task still held elsewhere no longer
    // reports to this building. The kept reward goes as well, since it describes this task.
    m_activeTask->setTaskDelegate(nullptr);
    m_activeTask = nullptr;
    m_activeTaskReward = nullptr;
}

// Drops whatever task is active, a construction included, and sends neither reward nor goal
// notice. A caller that must not lose a construction has to check isUnderConstruction first, as
// QVBusinessModel::assignOwner does.
void QVBuildingModel::stopAndCancelProductTask()
{
    dropActiveTask();
    updateVisuals();
    markDirty();
}

double QVBuildingModel::timeUntilTaskCompletes() const
{
    return m_activeTask ? m_activeTask->remainingTime() : 0;
}

bool QVBuildingModel::isTaskReadyToComplete() const
{
    return m_activeTask && m_activeTask->readyForCompletion();
}

// True while the active task is the construction or upgrade task, even when it is ready but not
// yet completed. constructionTask() is virtual, while upgradeTask() always reads the definition's
// own task, so a subclass that overrides the first still has both recognised.
bool QVBuildingModel::isUnderConstruction() const
{
    if (!m_activeTask || !m_activeTask->taskDefReference())
        return false;
    Ref<LGameDefinitionProtocol> construction = constructionTask();
    if (construction && m_activeTask->taskDefReference()->isEqual(*construction))
        return true;
    Ref<LGameDefinitionProtocol> upgrade = upgradeTask();
    return upgrade && m_activeTask->taskDefReference()->isEqual(*upgrade);
}

bool QVBuildingModel::isRunningTaskDefType(std::string_view type) const
{
    return m_activeTask && m_activeTask->taskDefReference()
        && m_activeTask->taskDefReference()->definitionType() == type;
}

// True only for a finished product that waits for the player. A task that completes by itself
// never qualifies, nor does a finished construction unless its definition equals the product's.
bool QVBuildingModel::isProductTaskReadyForPlayerCollect() const
{
    if (!m_activeTask || !m_activeTask->taskDefReference())
        return false;
    Ref<LGameDefinitionProtocol> product = productTaskDef();
    return product && m_activeTask->taskDefReference()->isEqual(*product) && !m_activeTask->shouldAutoComplete()
        && m_activeTask->readyForCompletion();
}

// 0 means no construction, 1 one still running, 2 one that is ready but not yet completed.
int32_t QVBuildingModel::upgradeState() const
{
    if (!m_activeTask || !isUnderConstruction())
        return 0;
    return m_activeTask->readyForCompletion() ? 2 : 1;
}

std::string QVBuildingModel::currentSpriteKey() const
{
    Ref<QVBuildingDef> definition = buildingDef();
    // Only state 1 asks for the under-construction sprite; once the task is ready (state 2) the
    // flag is already false.
    return definition ? definition->getSpriteKey(upgradeState() == 1) : std::string();
}

int32_t QVBuildingModel::isoAccessoryToDisplay()
{
    if (!hasIdentifier() || !isUnderConstruction())
        return kAccessoryNone;
    // The task exists here, because isUnderConstruction is false without one. A construction that
    // completes by itself keeps the in-progress marker and never shows the ready one.
    if (m_activeTask->shouldAutoComplete())
        return kAccessoryInProgress;
    return m_activeTask->readyForCompletion() ? kAccessoryConstructionReady : kAccessoryInProgress;
}

void QVBuildingModel::taskReadyForCompletion(QVTaskModel& task)
{
    // Completing sends notices whose receivers may release the building; this reference keeps it
    // alive until the method returns.
    Ref<QVBuildingModel> protect(*this);
    // A task that does not complete by itself stays active here, and only the visuals change until
    // completeTask is called.
    if (task.shouldAutoComplete())
        completeTask();
    else
        updateVisuals();
    markDirty();
}

void QVBuildingModel::completeTask()
{
    Ref<QVBuildingModel> protect(*this);
    if (m_activeTask) {
        // Read before the task is dropped, because without an active task the answer is false and
        // a finished construction would be announced as a collected product.
        bool wasUnderConstruction = isUnderConstruction();
        Ref<platform::Object> subject(*this);
        if (wasUnderConstruction)
            QVGameNotifications::notifyGoalBuildingBuilt(subject);
        else
            QVGameNotifications::notifyGoalCollectFromBuilding(subject);
        // The reward is built from the active task, so it has to be generated before the drop
        // below. If a marker already asked for it, the same object is paid.
        QVGameNotifications::notifyGrantReward(generateRewardForActiveTask());
        dropActiveTask();
        // This works only after the drop, since internalStartTask refuses while a task is active.
        // A producing building thus goes straight from construction, or from one product, to the
        // next product.
        startProductTask();
        markDirty();
    }
    updateVisuals();
}

platform::Value QVBuildingModel::rewardContext()
{
    platform::Value context = platform::Value::dictionary();
    context.set("building", platform::Value(Ref<platform::Object>(*this)));
    return context;
}

Ref<QVGrantRewardNotificationData> QVBuildingModel::generateRewardForActiveTask()
{
    if (!m_activeTask)
        return {};
    // Later calls return the first result, so the bonus is worked out once per task and asking
    // again does not change the reward.
    if (m_activeTaskReward)
        return m_activeTaskReward;
    Ref<platform::Object> bonus = bonusRewardForTask(*m_activeTask);
    Ref<QVTaskDef> taskDef = m_activeTask->taskDef();
    // The task definition may be missing; the data is then created with a null reward and still
    // gets its context, location and bonus.
    Ref<QVGrantRewardNotificationData> data = QVGrantRewardNotificationData::createForDef(
        taskDef ? Ref<platform::Object>(taskDef->completionReward()) : nullptr);
    data->rewardContext().set("task", platform::Value(Ref<platform::Object>(m_activeTask)));
    // rewardContext is virtual, so a subclass's entries, such as a business's pet, are copied in
    // beside the task.
    platform::Value context = rewardContext();
    for (const platform::Value::Entry& entry : context.dictionaryEntries())
        data->rewardContext().set(entry.key, entry.value);
    data->setGridLocation(m_gridLocation);
    if (bonus)
        data->generateBonusReward(*bonus);
    m_activeTaskReward = data;
    return data;
}

// ---- Persistence -------------------------------------------------------------------------

void QVBuildingModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    // Ids are kept whole: a town that has handed out more than 2^32 ids keeps them apart.
    m_townId = loader.numberForKey("town_id").longLongValue();
    m_buildingId = loader.numberForKey("building_id").longLongValue();
    m_upgradeLevel = loader.numberForKey("upgrade_level").intValue();
    m_gridOrientation = loader.numberForKey("iso_grid_orientation").intValue();
    m_gridLocation
        = { loader.numberForKey("iso_location_x").floatValue(), loader.numberForKey("iso_location_y").floatValue() };
    m_softCurrencySellPrice = loader.numberForKey("sell_price").intValue();
    m_isDefaultOffGrid = loader.numberForKey("diog").boolValue();
    m_isDefaultLockPlacement = loader.numberForKey("dlp").boolValue();
    const platform::Value& identifier = loader.stringForKey("building_def_id");
    const platform::Value& type = loader.stringForKey("building_def_type");
    // Both the identifier and the type are needed to build a reference; with either one empty,
    // m_buildingDef is left unset and buildingDef() gives none.
    if (!identifier.stringView().empty() && !type.stringView().empty())
        m_buildingDef
            = LGameDefinitionProxy::proxyForType_andIdentifierViews(type.stringView(), identifier.stringView());
    m_activeTask = loader.objectForKey<QVTaskModel>("active_task");
    // The record holds no link from task to building, so it is set again here; otherwise the
    // restored task could not report that it is ready.
    if (m_activeTask)
        m_activeTask->setTaskDelegate(this);
}

// The reward kept for the active task is not written, so after a load it is generated anew on
// first request.
void QVBuildingModel::persist(LPersistableObjectArchiver& archiver)
{
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_townId)), "town_id");
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_buildingId)), "building_id");
    archiver.setNumber_forKey(platform::Value(m_upgradeLevel), "upgrade_level");
    archiver.setNumber_forKey(platform::Value(m_gridOrientation), "iso_grid_orientation");
    archiver.setNumber_forKey(platform::Value(double(m_gridLocation.x)), "iso_location_x");
    archiver.setNumber_forKey(platform::Value(double(m_gridLocation.y)), "iso_location_y");
    archiver.setNumber_forKey(platform::Value(m_softCurrencySellPrice), "sell_price");
    archiver.setNumber_forKey(platform::Value(m_isDefaultOffGrid), "diog");
    archiver.setNumber_forKey(platform::Value(m_isDefaultLockPlacement), "dlp");
    // Without a definition neither key is written, which the loader reads as no reference.
    if (m_buildingDef) {
        archiver.setText_forKey(m_buildingDef->definitionIdentifier(), "building_def_id");
        archiver.setText_forKey(m_buildingDef->definitionType(), "building_def_type");
    }
    if (m_activeTask)
        archiver.setObject_forKey(platform::Value(Ref<platform::Object>(m_activeTask)), "active_task");
    QVPersistableGameModel::persist(archiver);
}

void QVBuildingModel::didDeserialize(int pass)
{
    QVPersistableGameModel::didDeserialize(pass);
    if (m_activeTask)
        m_activeTask->didDeserialize(pass);
}

// Gives text such as <QVBuildingModel id=12 def=cafe at (3, 4.5) task>, with " task" present only
// while a task is active.
std::string QVBuildingModel::description() const
{
    return platform::stringWithFormat("<%@ id=%lld def=%@ at (%g, %g)%@>", persistableClass().classNameToPersist,
        static_cast<long long>(m_buildingId), m_buildingDef ? m_buildingDef->definitionIdentifier() : std::string(),
        double(m_gridLocation.x), double(m_gridLocation.y), m_activeTask ? std::string(" task") : std::string());
}

// ---- Small kinds ------------------------------------------------------------------------

void QVTownDecorationModel::setupIdentifier_buildingId(int64_t townId, int64_t buildingId)
{
    QVBuildingModel::setupIdentifier_buildingId(townId, buildingId);
    // A decoration's task has to complete by itself. One already active when the ids are set that
    // would wait for the player trips the assert, which names the definition.
    if (activeTask() && !activeTask()->shouldAutoComplete()) {
        QV_ASSERT(false, "Ill-configured construction task for decoration %@!",
            buildingDefReference() ? buildingDefReference()->definitionIdentifier() : std::string());
    }
}
