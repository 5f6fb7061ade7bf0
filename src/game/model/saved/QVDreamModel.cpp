/*
 * Runs the life of a dream from creation to paid reward, leaving to subclasses which event matters
 * and when the goal is met. A dream starts active and listening, moves to awaiting collection in
 * completeDream, and to complete in collectDream. Listening follows the state: bindNotifications
 * works only for an active dream, so the state must be set before it is called. The reward exists
 * either as a live object or as its saved archive, and displayReward turns the archive into the
 * object when it is first needed.
 */
#include "game/model/saved/QVDreamModel.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVDreamDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVRewardServices.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVDreamAcquirePetModel.h"
#include "game/model/saved/QVDreamBusinessModel.h"
#include "game/model/saved/QVDreamCollectModel.h"
#include "game/model/saved/QVDreamDecorationModel.h"
#include "game/model/saved/QVDreamDelightPetModel.h"
#include "game/model/saved/QVDreamExpansionModel.h"
#include "game/model/saved/QVDreamHouseModel.h"
#include "game/model/saved/QVDreamVacationModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "platform/foundation/LogGroups.h"

#include <algorithm>

namespace {

// Picks the class by the definition's type name; a new kind of dream needs a branch here, or its
// creation fails with an assertion.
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

} // namespace

Ref<QVDreamModel> QVDreamModel::createForDreamDef_petModel(Ref<LGameDefinitionProtocol> dreamDef, QVPetModel& pet)
{
    Ref<QVDreamModel> dream = dreamDef ? makeDreamOfType(dreamDef->definitionType()) : nullptr;
    if (!dream) {
        QV_ASSERT(false, "Unable to create dream instance for def %@!",
            dreamDef ? dreamDef->definitionIdentifier() : std::string());
        return {};
    }
    // The definitions and the active state must be in place before retroactive progress is
    // applied, because completeDream ignores a dream that is not active. The dream returned may
    // therefore already be awaiting collection, or even be collected.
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
    // Unbinding needs nothing from the subclass, whose part is already destroyed at this point.
    unbindNotifications();
}

void QVDreamModel::bindNotifications()
{
    // The flag keeps one registration per dream, so a second call cannot make an event count
    // twice.
    if (m_bound || !isActive())
        return;
    // No object is named, so events about other pets and buildings arrive too, and handlers check
    // the subject where it matters.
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
    // The handler may complete and collect the dream, and code told of that may drop the last
    // reference, so one is held until the handler returns.
    Ref<QVDreamModel> protect(*this);
    handleEvent(notification);
}

bool QVDreamModel::isSamePet(const platform::Object* subject) const
{
    auto* pet = dynamic_cast<const QVPetModel*>(subject);
    // Pets are matched by definition; an object that is no pet, or a dream without a pet
    // reference, gives false.
    return pet && QVDefinitionRef::equal(pet->petDefReference(), m_petDef);
}

void QVDreamModel::completeDream()
{
    // A repeated event or a second call after completion has no effect.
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
    // The state changes before the reward is granted, so a nested call made while granting or
    // notifying stops at the check above and cannot pay twice.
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
    // The local reference keeps the reward alive for the caller after the member has been cleared.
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

void QVDreamModel::priceFields(
    const std::optional<QVStorePrice>& price, std::optional<std::string>& value, std::optional<std::string>& currency)
{
    // Both fields are set even without a price, to empty text. A price value of 250 gives "250"
    // and the price's own currency.
    value = price ? platform::stringWithFormat("%d", price->value) : std::string();
    currency = price ? price->currency : std::string();
}

Ref<QVPetModel> QVDreamModel::eventPet(const platform::Notification& notification)
{
    return dynamicRefCast<QVPetModel>(notification.object());
}

void QVDreamModel::resetProgress()
{
    m_dreamState = kActive;
    m_reward = nullptr;
    m_rewardArchive = platform::Value();
    // Binding comes after the state is active again; a dream that was still listening stays bound
    // once.
    bindNotifications();
    markDirty();
}

void QVDreamModel::applySpecialPendingDreamState(std::optional<int32_t>)
{
    QV_ASSERT(false, "Subclass MUST override if this method is going to be called!");
}

Ref<QVDreamDef> QVDreamModel::dreamDef() const
{
    // Gives none when the reference is empty or its definition is missing, so callers check before
    // use.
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
    // The pet is looked up on each call and not stored, so the result is none while there is no
    // local stable.
    return stable && m_petDef ? stable->petForPetDefIdentifier(m_petDef->definitionIdentifier()) : nullptr;
}

Ref<platform::Object> QVDreamModel::displayReward()
{
    // The sources are tried in order: the reward already made, the saved one, then a new one. This
    // keeps the reward shown to the player the same from one call to the next.
    if (m_reward)
        return m_reward;
    Ref<QVRewardServices> rewards = platform::Services::get<QVRewardServices>();
    if (!m_rewardArchive.isNull()) {
        m_reward = rewards->restoreReward(m_rewardArchive);
        if (m_reward)
            return m_reward;
        // A saved reward that cannot be made again is replaced by a new one, once.
        LLOG_ERROR(LogGroup::Dreams, "Saved reward of %@ could not be restored; generating it again", description());
        // Clearing the archive stops later calls from trying it again, and stops persist from
        // writing it back.
        m_rewardArchive = platform::Value();
    }
    Ref<QVDreamDef> definition = dreamDef();
    if (!definition)
        return {};
    Ref<platform::Object> rewardDef = definition->rewardDef();
    // Without a valid reward definition nothing is stored, so a later call tries again.
    if (!rewardDef || !rewards->isValidRewardDef(rewardDef))
        return {};
    platform::Value context = platform::Value::dictionary();
    // The pet goes into the context only when it is found; the dream itself is put in regardless.
    if (Ref<QVPetModel> owner = pet())
        context.set("pet", platform::Value(Ref<platform::Object>(owner)));
    context.set("dream", platform::Value(Ref<platform::Object>(*this)));
    m_reward = rewards->generateNewReward(*rewardDef, context);
    // A newly generated reward must reach the save, or a different one could appear after a
    // restart.
    if (m_reward)
        markDirty();
    return m_reward;
}

bool QVDreamModel::isSingular() const
{
    if (!isIncremental())
        return true;
    // The cast is unchecked and relies on isIncremental being true only for classes derived from
    // QVIncrementalDreamModel.
    return static_cast<const QVIncrementalDreamModel*>(this)->numRequired() == 1;
}

std::string QVDreamModel::dreamTitleKey() const
{
    // A singular dream of type DreamHouseDef gives "pet.dream.type.DreamHouseDef.title.singular".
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
    // A title in the definition wins over the string table and is used without replacements.
    if (!override.empty())
        return override;
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    return strings ? strings->stringForKey_dataSource(dreamTitleKey(), replacements()) : dreamTitleKey();
}

std::string QVDreamModel::checkMarkImageNameForCurrentState() const
{
    if (isComplete())
        return "Icon_CheckMarkLarge";
    // An active dream has no check mark, which is shown by an empty name.
    return awaitingCollection() ? "Icon_CheckMarkYellow" : std::string();
}

Ref<platform::Image> QVDreamModel::dreamGoalImage() const
{
    Ref<QVDreamDef> definition = dreamDef();
    return definition ? definition->dreamGoalImage() : nullptr;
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
    // The state is loaded as a plain number, so one outside the three known values can arrive here
    // and gets no text.
    default:
        return {};
    }
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    // With no string table loaded, the key itself is returned.
    return strings ? strings->stringForKey(key) : key;
}

platform::Color QVDreamModel::callToActionButtonColor() const
{
    // Grey stands for complete, red for a waiting reward, and green for a dream still active.
    if (isComplete())
        return { 0.5f, 0.5f, 0.5f, 1.0f };
    if (awaitingCollection())
        return { 1.0f, 0.0f, 0.0f, 1.0f };
    return { 0.0f, 189.0f / 255.0f, 90.0f / 255.0f, 1.0f };
}

void QVDreamModel::markDirty()
{
    QVPersistableGameModel::markDirty();
    // The local stable is marked as well, so a change in a dream also counts as a change in the
    // stable.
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
    // A proxy needs both type and identifier; with one of them missing the dream loads without a
    // definition.
    if (!type.empty() && !identifier.empty())
        m_dreamDef = LGameDefinitionProxy::proxyForType_andIdentifier(type, identifier);
    m_dreamState = loader.numberForKey("dste").intValue();
    // The reward stays in archived form, and displayReward restores it on demand.
    m_rewardArchive = loader.dictionaryForKey("rwrd");
    // This comes last because it depends on the loaded state: a dream awaiting collection or
    // complete does not listen.
    bindNotifications();
}

void QVDreamModel::persist(LPersistableObjectArchiver& archiver)
{
    if (m_petDef)
        archiver.setText_forKey(m_petDef->definitionIdentifier(), "pdef");
    if (m_dreamDef) {
        archiver.setText_forKey(m_dreamDef->definitionType(), "drty");
        archiver.setText_forKey(m_dreamDef->definitionIdentifier(), "drid");
    }
    archiver.setNumber_forKey(platform::Value(m_dreamState), "dste");
    // A live reward is archived afresh. If none was made since loading, the loaded archive is
    // written back unchanged, so saving does not lose a reward that was not displayed.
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
