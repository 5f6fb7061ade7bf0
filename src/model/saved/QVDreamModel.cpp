#include "model/saved/QVDreamModel.h"

#include "core/LLogMacro.h"
#include "model/definitions/LStringTable.h"
#include "model/definitions/QVBuildingUpgradeDef.h"
#include "model/definitions/QVCourierMissionDef.h"
#include "model/definitions/QVDreamDef.h"
#include "model/definitions/QVPetDef.h"
#include "model/events/QVGameNotifications.h"
#include "model/events/QVRewardServices.h"
#include "model/saved/QVBuildingModel.h"
#include "model/saved/QVBusinessModel.h"
#include "model/saved/QVDefinitionRef.h"
#include "model/saved/QVHousingModel.h"
#include "model/saved/QVModelAnalyticsServices.h"
#include "model/saved/QVPetCourierMission.h"
#include "model/saved/QVPetDefStats.h"
#include "model/saved/QVPetModel.h"
#include "model/saved/QVPetStableModel.h"
#include "model/saved/QVTownModel.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"

#include <algorithm>

namespace {

Ref<QVDreamModel> makeDreamOfType(std::string_view type)
{
    if (type == "DreamHouseDef")
        return makeRef<QVDreamHouseModel>();
    if (type == "DreamBusinessDef")
        return makeRef<QVDreamBusinessModel>();
    if (type == "DreamVacationDef")
        return makeRef<QVDreamVacationModel>();
    if (type == "DreamAcquirePetDef")
        return makeRef<QVDreamAcquirePetModel>();
    if (type == "DreamDecorationDef")
        return makeRef<QVDreamDecorationModel>();
    if (type == "DreamCollectDef")
        return makeRef<QVDreamCollectModel>();
    if (type == "DreamExpansionDef")
        return makeRef<QVDreamExpansionModel>();
    if (type == "DreamDelightPetDef")
        return makeRef<QVDreamDelightPetModel>();
    return {};
}

Ref<QVPetModel> dreamEventPet(const platform::Notification& notification)
{
    return dynamicRefCast<QVPetModel>(notification.object());
}

} // namespace

Ref<QVDreamModel> QVDreamModel::createForDreamDef_petModel(Ref<LGameDefinitionProtocol> dreamDef, QVPetModel& pet)
{
    Ref<QVDreamModel> dream = dreamDef ? makeDreamOfType(dreamDef->definitionType()) : nullptr;
    if (!dream) {
        QV_ASSERT(false, "Unable to create dream instance for def %@!",
            dreamDef ? dreamDef->definitionIdentifier() : std::string());
        return {};
    }
    dream->initWithDreamDef_petDef(std::move(dreamDef), pet.petDefReference());
    dream->applyRetroactiveProgress(pet);
    return dream;
}

void QVDreamModel::initWithDreamDef_petDef(Ref<LGameDefinitionProtocol> dreamDef, Ref<LGameDefinitionProtocol> petDef)
{
    m_dreamDef = std::move(dreamDef);
    m_petDef = std::move(petDef);
    m_dreamState = kActive;
    bindNotifications();
}

QVDreamModel::~QVDreamModel()
{
    unbindNotifications();
}

void QVDreamModel::bindNotifications()
{
    if (m_bound || !isActive())
        return;
    platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &QVDreamModel::eventReceived, eventName(), nullptr);
    m_bound = true;
}

void QVDreamModel::unbindNotifications()
{
    if (!m_bound)
        return;
    platform::NotificationCenter::defaultCenter().removeObserver(*this);
    m_bound = false;
}

void QVDreamModel::eventReceived(platform::Notification& notification)
{
    if (!isActive())
        return;
    Ref<QVDreamModel> protect(*this);
    handleEvent(notification);
}

bool QVDreamModel::isSamePet(const platform::Object* subject) const
{
    auto* pet = dynamic_cast<const QVPetModel*>(subject);
    return pet && QVDefinitionRef::equal(pet->petDefReference(), m_petDef);
}

void QVDreamModel::completeDream()
{
    if (!isActive())
        return;
    unbindNotifications();
    m_dreamState = kAwaitingCollection;
    markDirty();
    if (shouldAutoCollect())
        collectDream();
}

Ref<platform::Object> QVDreamModel::collectDream()
{
    if (!awaitingCollection())
        return {};
    Ref<QVDreamModel> protect(*this);
    m_dreamState = kComplete;
    markDirty();
    Ref<platform::Object> reward = collectionReward();
    if (reward)
        platform::Services::get<QVRewardServices>()->grantImmediateReward(*reward);
    QVGameNotifications::notifyPetDreamCompleted(Ref<platform::Object>(*this));
    sendDreamCompleteAnalytic();
    // A collected reward is never shown or paid again.
    m_reward = nullptr;
    m_rewardArchive = platform::Value();
    return reward;
}

void QVDreamModel::sendDreamCompleteAnalytic() const
{
    QVAnalyticsEventFields fields;
    fields.name = m_petDef ? m_petDef->definitionIdentifier() : std::string();
    fields.source = dreamId();
    addAnalyticsFields(fields);
    platform::Services::get<QVModelAnalyticsServices>()->recordAnalyticsEventFields("Dream", analyticsAction(), fields);
}

namespace {

// The price's value and currency into the two fields; empty texts while the store
// does not know the price.
void dreamPriceFields(
    const std::optional<QVStorePrice>& price, std::optional<std::string>& value, std::optional<std::string>& currency)
{
    value = price ? platform::stringWithFormat("%d", price->value) : std::string();
    currency = price ? price->currency : std::string();
}

} // namespace

void QVDreamModel::resetProgress()
{
    m_dreamState = kActive;
    m_reward = nullptr;
    m_rewardArchive = platform::Value();
    bindNotifications();
    markDirty();
}

void QVDreamModel::applySpecialPendingDreamState(std::optional<int32_t>)
{
    QV_ASSERT(false, "Subclass MUST override if this method is going to be called!");
}

Ref<QVDreamDef> QVDreamModel::dreamDef() const
{
    return dynamicRefCast<QVDreamDef>(QVDefinitionRef::resolve(m_dreamDef));
}

uint32_t QVDreamModel::dreamType() const
{
    Ref<QVDreamDef> definition = dreamDef();
    return definition ? definition->dreamType() : 0;
}

Ref<QVPetModel> QVDreamModel::pet() const
{
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    return stable && m_petDef ? stable->petForPetDefIdentifier(m_petDef->definitionIdentifier()) : nullptr;
}

Ref<platform::Object> QVDreamModel::displayReward()
{
    if (m_reward)
        return m_reward;
    Ref<QVRewardServices> rewards = platform::Services::get<QVRewardServices>();
    if (!m_rewardArchive.isNull()) {
        m_reward = rewards->restoreReward(m_rewardArchive);
        if (m_reward)
            return m_reward;
        // A saved reward that cannot be made again is replaced by a new one, once.
        LLOG_ERROR("Dreams", "Saved reward of %@ could not be restored; generating it again", description());
        m_rewardArchive = platform::Value();
    }
    Ref<QVDreamDef> definition = dreamDef();
    if (!definition)
        return {};
    Ref<platform::Object> rewardDef = definition->rewardDef();
    if (!rewardDef || !rewards->isValidRewardDef(rewardDef))
        return {};
    platform::Value context = platform::Value::dictionary();
    if (Ref<QVPetModel> owner = pet())
        context.set("pet", platform::Value(Ref<platform::Object>(owner)));
    context.set("dream", platform::Value(Ref<platform::Object>(*this)));
    m_reward = rewards->generateNewReward(*rewardDef, context);
    if (m_reward)
        markDirty();
    return m_reward;
}

bool QVDreamModel::isSingular() const
{
    if (!isIncremental())
        return true;
    return static_cast<const QVIncrementalDreamModel*>(this)->numRequired() == 1;
}

std::string QVDreamModel::dreamTitleKey() const
{
    return platform::stringWithFormat("pet.dream.type.%@.title.%@",
        m_dreamDef ? m_dreamDef->definitionType() : std::string(), std::string(isSingular() ? "singular" : "plural"));
}

platform::Value QVDreamModel::replacements() const
{
    Ref<QVDreamDef> definition = dreamDef();
    return definition ? definition->replacements() : platform::Value::dictionary();
}

std::string QVDreamModel::dreamTitle() const
{
    Ref<QVDreamDef> definition = dreamDef();
    std::string override = definition ? definition->titleOverride() : std::string();
    if (!override.empty())
        return override;
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    return strings ? strings->stringForKey_dataSource(dreamTitleKey(), replacements()) : dreamTitleKey();
}

std::string QVDreamModel::checkMarkImageNameForCurrentState() const
{
    if (isComplete())
        return "Icon_CheckMarkLarge";
    return awaitingCollection() ? "Icon_CheckMarkYellow" : std::string();
}

std::string QVDreamModel::callToActionText() const
{
    std::string key;
    switch (m_dreamState) {
    case kActive:
        key = activeCallToActionKey();
        break;
    case kAwaitingCollection:
        key = "petbook.collectReward";
        break;
    case kComplete:
        key = "petbook.complete";
        break;
    default:
        return {};
    }
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    return strings ? strings->stringForKey(key) : key;
}

platform::Color QVDreamModel::callToActionButtonColor() const
{
    if (isComplete())
        return { 0.5f, 0.5f, 0.5f, 1.0f };
    if (awaitingCollection())
        return { 1.0f, 0.0f, 0.0f, 1.0f };
    return { 0.0f, 189.0f / 255.0f, 90.0f / 255.0f, 1.0f };
}

void QVDreamModel::markDirty()
{
    QVPersistableGameModel::markDirty();
    if (Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable())
        stable->markDirty();
}

void QVDreamModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    std::string petId = loader.stringForKey("pdef").stringValue();
    if (!petId.empty())
        m_petDef = LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", petId);
    std::string type = loader.stringForKey("drty").stringValue();
    std::string identifier = loader.stringForKey("drid").stringValue();
    if (!type.empty() && !identifier.empty())
        m_dreamDef = LGameDefinitionProxy::proxyForType_andIdentifier(type, identifier);
    m_dreamState = loader.numberForKey("dste").intValue();
    m_rewardArchive = loader.dictionaryForKey("rwrd");
    bindNotifications();
}

void QVDreamModel::persist(LPersistableObjectArchiver& archiver)
{
    if (m_petDef)
        archiver.setString_forKey(platform::Value(m_petDef->definitionIdentifier()), "pdef");
    if (m_dreamDef) {
        archiver.setString_forKey(platform::Value(m_dreamDef->definitionType()), "drty");
        archiver.setString_forKey(platform::Value(m_dreamDef->definitionIdentifier()), "drid");
    }
    archiver.setNumber_forKey(platform::Value(m_dreamState), "dste");
    platform::Value reward
        = m_reward ? platform::Services::get<QVRewardServices>()->archiveReward(*m_reward) : m_rewardArchive;
    if (!reward.isNull())
        archiver.setDictionary_forKey(reward, "rwrd");
    QVPersistableGameModel::persist(archiver);
}

std::string QVDreamModel::description() const
{
    return platform::stringWithFormat(
        "<%@ %@ state=%d>", persistableClass().classNameToPersist, dreamId(), m_dreamState);
}

// ---- Step dreams ------------------------------------------------------------------------

int32_t QVIncrementalDreamModel::numRequired() const
{
    Ref<QVDreamDef> definition = dreamDef();
    return definition ? definition->numRequired().value_or(0) : 0;
}

float QVIncrementalDreamModel::percentageProgress() const
{
    int32_t required = numRequired();
    return required < 1 ? 1.0f : float(m_progress) / float(required);
}

void QVIncrementalDreamModel::incrementProgress(int32_t steps)
{
    if (!isActive() || steps == 0)
        return;
    m_progress = std::min(m_progress + steps, numRequired());
    markDirty();
    if (m_progress >= numRequired())
        completeDream();
}

void QVIncrementalDreamModel::resetProgress()
{
    QVDreamModel::resetProgress();
    m_progress = 0;
    markDirty();
}

void QVIncrementalDreamModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVDreamModel::initUsingLoader(loader);
    m_progress = loader.numberForKey("prog").intValue();
}

void QVIncrementalDreamModel::persist(LPersistableObjectArchiver& archiver)
{
    QVDreamModel::persist(archiver);
    archiver.setNumber_forKey(platform::Value(m_progress), "prog");
}

// ---- The kinds --------------------------------------------------------------------------

std::string_view QVDreamHouseModel::eventName() const
{
    return QVGameEvent::kGoalDreamHouseBuilt;
}

void QVDreamHouseModel::handleEvent(platform::Notification& notification)
{
    Ref<QVPetModel> subject = dreamEventPet(notification);
    if (!subject || !isSamePet(subject.get()))
        return;
    QV_ASSERT(subject->hasDreamHouse(), "Pet does not have dream house?!?");
    completeDream();
}

void QVDreamHouseModel::applyRetroactiveProgress(QVPetModel& pet)
{
    if (pet.hasDreamHouse())
        completeDream();
}

void QVDreamHouseModel::petWasDestroyed()
{
    // A dream already paid stays paid: a pet whose house is sold and rebuilt must not
    // collect its dream-house reward a second time.
    if (!isComplete())
        resetProgress();
}

void QVDreamHouseModel::applySpecialPendingDreamState(std::optional<int32_t> state)
{
    if (!state)
        return;
    setDreamState(*state);
    if (!isActive())
        unbindNotifications();
    markDirty();
    Ref<QVPetModel> owner = pet();
    if (Ref<QVHousingModel> house = owner ? dynamicRefCast<QVHousingModel>(owner->getHomeBuilding()) : nullptr)
        house->forceFixUpDreamHouse();
}

std::string QVDreamBusinessModel::activeCallToActionKey() const
{
    Ref<QVPetModel> owner = pet();
    return owner && owner->getDreamBusinessBuilding() ? "petbio.dreamBusiness.assign" : "petbio.dreamBusiness.purchase";
}

std::string_view QVDreamBusinessModel::eventName() const
{
    return QVGameEvent::kGoalDreamBusinessAcquired;
}

void QVDreamBusinessModel::handleEvent(platform::Notification& notification)
{
    Ref<QVPetModel> subject = dreamEventPet(notification);
    if (subject && isSamePet(subject.get()))
        completeDream();
}

void QVDreamBusinessModel::applyRetroactiveProgress(QVPetModel& pet)
{
    if (pet.hasDreamBusiness())
        completeDream();
}

void QVDreamHouseModel::addAnalyticsFields(QVAnalyticsEventFields& fields) const
{
    Ref<QVPetDef> definition = dynamicRefCast<QVPetDef>(QVDefinitionRef::resolve(petDefReference()));
    Ref<QVHousingDef> house = definition ? definition->dreamHouseDef() : nullptr;
    LDefinitionProxy<QVBuildingUpgradeDef> construction
        = house ? house->constructionTask() : LDefinitionProxy<QVBuildingUpgradeDef>();
    std::optional<QVStorePrice> price
        = construction.hasValidGameDefinition() ? construction->costPrice() : std::nullopt;
    dreamPriceFields(price, fields.value, fields.ident);
    fields.status = house ? house->definitionIdentifier() : std::string();
}

void QVDreamBusinessModel::addAnalyticsFields(QVAnalyticsEventFields& fields) const
{
    Ref<QVPetModel> owner = pet();
    Ref<QVBusinessModel> business = owner ? owner->getBusinessBuilding() : nullptr;
    const Ref<LGameDefinitionProtocol>& businessDef
        = business ? business->buildingDefReference() : Ref<LGameDefinitionProtocol>();
    fields.status = businessDef ? businessDef->definitionIdentifier() : std::string();
}

void QVDreamBusinessModel::petWasDestroyed()
{
    if (!isComplete())
        resetProgress();
}

Ref<LGameDefinitionProtocol> QVDreamVacationModel::missionDef() const
{
    Ref<QVDreamVacationDef> definition = dynamicRefCast<QVDreamVacationDef>(dreamDef());
    return definition ? Ref<LGameDefinitionProtocol>(definition->vacationDef()) : nullptr;
}

Ref<QVCourierMissionBucketDef> QVDreamVacationModel::bucketDef() const
{
    Ref<QVPetModel> owner = pet();
    Ref<QVPetCourierMission> mission = owner ? owner->courierMission() : nullptr;
    if (mission && petIsOnThisVacation())
        return mission->bucketDef();
    auto destination = dynamicRefCast<QVCourierMissionDef>(QVDefinitionRef::resolve(missionDef()));
    return destination ? destination->bucketDef() : nullptr;
}

Ref<platform::Object> QVDreamVacationModel::vacationReward() const
{
    Ref<QVPetModel> owner = pet();
    Ref<QVCourierMissionBucketDef> bucket = bucketDef();
    if (!owner || !bucket)
        return {};
    return owner->generateRewardForCourierMission(bucket)->reward();
}

void QVDreamVacationModel::addAnalyticsFields(QVAnalyticsEventFields& fields) const
{
    Ref<LGameDefinitionProtocol> mission = missionDef();
    auto destination = dynamicRefCast<QVCourierMissionDef>(QVDefinitionRef::resolve(mission));
    Ref<QVCourierMissionBucketDef> bucket = destination ? destination->bucketDef() : nullptr;
    dreamPriceFields(bucket ? bucket->costPrice() : std::nullopt, fields.value, fields.ident);
    fields.status = mission ? mission->definitionIdentifier() : std::string();
    Ref<QVPetDefStats> stats = QVPetStableModel::localPetStable()
        ? QVPetStableModel::localPetStable()->petDefStatsForPetDef(petDefReference())
        : nullptr;
    fields.type = stats && stats->allVacationDreamsCompleted() ? "1" : "0";
}

bool QVDreamVacationModel::petIsOnThisVacation() const
{
    Ref<QVPetModel> owner = pet();
    Ref<QVPetCourierMission> mission = owner ? owner->courierMission() : nullptr;
    Ref<LGameDefinitionProtocol> wanted = missionDef();
    return mission && wanted && QVDefinitionRef::equal(mission->missionDefReference(), wanted);
}

platform::Value QVDreamVacationModel::replacements() const
{
    platform::Value values = QVDreamModel::replacements();
    Ref<QVPetDef> petDef = dynamicRefCast<QVPetDef>(QVDefinitionRef::resolve(petDefReference()));
    values.set("petName", platform::Value(petDef ? petDef->storeDisplayName() : std::string()));
    return values;
}

namespace {

std::string vacationTitle(const QVDreamVacationModel& dream, const std::string& suffix)
{
    Ref<QVDreamDef> definition = dream.dreamDef();
    std::string override = definition ? definition->titleOverride() : std::string();
    if (!override.empty())
        return override;
    std::string key = dream.dreamTitleKey() + suffix;
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    return strings ? strings->stringForKey_dataSource(key, dream.replacements()) : key;
}

std::string vacationMissionSuffix(const QVDreamVacationModel& dream)
{
    Ref<QVPetModel> owner = dream.pet();
    Ref<QVPetCourierMission> mission = owner ? owner->courierMission() : nullptr;
    return mission && mission->readyForCompletion() ? ".readyToCollect" : ".inProgress";
}

} // namespace

std::string QVDreamVacationModel::dreamTitle() const
{
    bool idle = !petIsOnThisVacation() || !isActive();
    return vacationTitle(*this, idle ? ".idle" : vacationMissionSuffix(*this));
}

std::string QVDreamVacationModel::dreamTitleForTrainStation() const
{
    return vacationTitle(*this, petIsOnThisVacation() ? vacationMissionSuffix(*this) : ".idle");
}

std::string QVDreamVacationModel::checkMarkImageNameForCurrentState() const
{
    if (isComplete())
        return "Icon_CheckMarkLarge";
    Ref<QVPetModel> owner = pet();
    Ref<QVPetCourierMission> mission = owner ? owner->courierMission() : nullptr;
    if (petIsOnThisVacation() && mission->readyForCompletion())
        return "Icon_CheckMarkYellow";
    return QVDreamModel::checkMarkImageNameForCurrentState();
}

std::string QVDreamVacationModel::activeCallToActionKey() const
{
    return petIsOnThisVacation() ? "pet.vacationDream.costButton.inProgress" : "pet.vacationDream.costButton.go";
}

std::string_view QVDreamVacationModel::eventName() const
{
    return QVGameEvent::kGoalCompletePetVacation;
}

void QVDreamVacationModel::handleEvent(platform::Notification& notification)
{
    auto pair = dynamicRefCast<QVGameEventPair>(notification.object());
    if (!pair)
        return;
    Ref<platform::Object> subject = pair->dictionary().get("pet_key").objectAs<platform::Object>();
    auto mission = pair->dictionary().get("courier_mission").objectAs<LGameDefinitionProtocol>();
    if (isSamePet(subject.get()) && QVDefinitionRef::equal(mission, missionDef()))
        completeDream();
}

std::string_view QVDreamAcquirePetModel::eventName() const
{
    return QVGameEvent::kPetAcquired;
}

void QVDreamAcquirePetModel::handleEvent(platform::Notification& notification)
{
    auto acquired = dynamicRefCast<LGameDefinitionProtocol>(notification.object());
    Ref<QVDreamAcquirePetDef> definition = dynamicRefCast<QVDreamAcquirePetDef>(dreamDef());
    if (acquired && definition && QVDefinitionRef::equal(acquired, definition->petDef().proxy()))
        completeDream();
}

void QVDreamAcquirePetModel::applyRetroactiveProgress(QVPetModel&)
{
    Ref<QVDreamAcquirePetDef> definition = dynamicRefCast<QVDreamAcquirePetDef>(dreamDef());
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    if (!definition || !stable)
        return;
    Ref<QVPetModel> wanted = stable->petForPetDefIdentifier(definition->petDef().definitionIdentifier());
    if (wanted && wanted->finishedMovingIn())
        completeDream();
}

bool QVDreamDecorationModel::canApply(const QVBuildingModel& building) const
{
    if (!dynamic_cast<const QVDecorationBaseModel*>(&building))
        return false;
    Ref<QVDreamDecorationDef> definition = dynamicRefCast<QVDreamDecorationDef>(dreamDef());
    const Ref<LGameDefinitionProtocol>& buildingDef = building.buildingDefReference();
    if (!definition || !buildingDef)
        return false;
    for (const Ref<LGameDefinitionProxy>& decoration : definition->decorationDefIds()) {
        if (decoration->isEqual(*buildingDef))
            return true;
    }
    auto decoration = dynamicRefCast<QVDecorationBaseDef>(QVDefinitionRef::resolve(buildingDef));
    if (!decoration)
        return false;
    for (const std::string& group : definition->decorationGroups()) {
        if (decoration->groups().contains(group))
            return true;
    }
    return false;
}

std::string_view QVDreamDecorationModel::eventName() const
{
    return QVGameEvent::kBuildBuilding;
}

void QVDreamDecorationModel::handleEvent(platform::Notification& notification)
{
    auto building = dynamicRefCast<QVBuildingModel>(notification.object());
    if (building && canApply(*building))
        incrementProgress(1);
}

void QVDreamDecorationModel::applyRetroactiveProgress(QVPetModel&)
{
    Ref<QVTownModel> town = QVTownModel::localTown();
    if (!town)
        return;
    for (const Ref<QVBuildingModel>& building : town->buildings()) {
        if (building->hasNotifiedGoalBuildingBuilt() && canApply(*building))
            incrementProgress(1);
    }
}

std::string_view QVDreamCollectModel::eventName() const
{
    return QVGameEvent::kCollectionFromBuilding;
}

void QVDreamCollectModel::handleEvent(platform::Notification& notification)
{
    auto building = dynamicRefCast<QVBuildingModel>(notification.object());
    Ref<QVDreamCollectDef> definition = dynamicRefCast<QVDreamCollectDef>(dreamDef());
    if (building && definition
        && QVDefinitionRef::equal(building->buildingDefReference(), definition->businessDef().proxy()))
        incrementProgress(1);
}

std::string_view QVDreamExpansionModel::eventName() const
{
    return QVGameEvent::kExpansionCleared;
}

void QVDreamExpansionModel::handleEvent(platform::Notification&)
{
    incrementProgress(1);
}

void QVDreamExpansionModel::applyRetroactiveProgress(QVPetModel&)
{
    if (Ref<QVTownModel> town = QVTownModel::localTown())
        incrementProgress(town->numberOfClearedExpansions());
}

platform::Value QVDreamDelightPetModel::replacements() const
{
    platform::Value values = QVDreamModel::replacements();
    Ref<QVPetDef> petDef = dynamicRefCast<QVPetDef>(QVDefinitionRef::resolve(petDefReference()));
    values.set("petName", platform::Value(petDef ? petDef->storeDisplayName() : std::string()));
    return values;
}

std::string_view QVDreamDelightPetModel::eventName() const
{
    return QVGameEvent::kGoalPetFullyDelighted;
}

void QVDreamDelightPetModel::handleEvent(platform::Notification& notification)
{
    Ref<QVPetModel> subject = dreamEventPet(notification);
    if (subject && isSamePet(subject.get()))
        incrementProgress(1);
}
