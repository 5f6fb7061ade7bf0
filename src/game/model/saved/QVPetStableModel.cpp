/*
 * Keeps the player's pets in one persisted array and answers questions about them, such as who has
 * moved in, who is travelling and what comes next for a local notification. Queries that filter
 * pets loop over the fresh list that pets() builds. Adding and destroying a pet both go through
 * updatePetCount_added, which keeps the counts per definition and per group in step with the array
 * and announces the change. Loading fills the array and the statistics but not the counts, so
 * generatePetCounts has to run afterwards, and after any patch that removes pets.
 */
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "platform/foundation/LogGroups.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVDreamModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetCourierMission.h"
#include "game/model/saved/QVPetDefStats.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVTownModel.h"
#include "game/model/saved/QVTownServices.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <utility>

namespace {

} // namespace

// The array exists from construction on, so a new stable can take pets at once. initUsingLoader
// replaces it only when the saved record holds one.
QVPetStableModel::QVPetStableModel()
    : m_pets(QVArrayModel::initWithObjectClass<QVPetModel>())
{
    platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &QVPetStableModel::checkinOccurred, QVGameEvent::kCheckin, nullptr);
}

QVPetStableModel::~QVPetStableModel()
{
    stopPetCheckinSystem();
    // Undoes the constructor's registration, so that no check-in notification is sent to a
    // destroyed stable.
    platform::NotificationCenter::defaultCenter().removeObserver(*this);
}

Ref<QVPetStableModel> QVPetStableModel::localPetStable()
{
    return QVSaveGame::localStable();
}

Ref<QVPetStableModel> QVPetStableModel::createDefaultPetStable()
{
    return makeRef<QVPetStableModel>();
}

// Copies the array into a new vector of strong references, leaving out entries that are not pets;
// a null array gives an empty list. Since the result is a copy, callers can move pets out of it,
// or remove pets from the stable while looping, without disturbing the loop.
std::vector<Ref<QVPetModel>> QVPetStableModel::pets() const
{
    std::vector<Ref<QVPetModel>> pets;
    if (!m_pets)
        return pets;
    for (const Ref<QVArrayObjectModel>& object : m_pets->array()) {
        if (Ref<QVPetModel> pet = dynamicRefCast<QVPetModel>(object))
            pets.push_back(std::move(pet));
    }
    return pets;
}

std::vector<Ref<QVPetModel>> QVPetStableModel::movedInPets() const
{
    std::vector<Ref<QVPetModel>> result;
    // The temporary list lives until the loop ends and the stable keeps its own references, so
    // moving a pet into the result takes nothing from the stable.
    for (Ref<QVPetModel>& pet : pets()) {
        if (pet->wasAssignedToHome())
            result.push_back(std::move(pet));
    }
    return result;
}

std::vector<Ref<QVPetModel>> QVPetStableModel::getAvailableBusinessOwners() const
{
    std::vector<Ref<QVPetModel>> result;
    for (Ref<QVPetModel>& pet : pets()) {
        if (pet->canAssignToBusiness())
            result.push_back(std::move(pet));
    }
    return result;
}

bool QVPetStableModel::hasPetsWithVacationDreams() const
{
    for (const Ref<QVPetModel>& pet : pets()) {
        if (!pet->getVacationDreams().empty())
            return true;
    }
    return false;
}

Ref<QVPetModel> QVPetStableModel::petForPetDef(const LGameDefinitionProtocol& petDef) const
{
    return petForPetDefIdentifier(petDef.definitionIdentifier());
}

// Linear search that returns the first match in array order, which decides the answer when a save
// holds two pets of one definition.
Ref<QVPetModel> QVPetStableModel::petForPetDefIdentifier(const std::string& identifier) const
{
    for (Ref<QVPetModel>& pet : pets()) {
        if (pet->definitionIdentifier() == identifier)
            return pet;
    }
    return {};
}

Ref<QVPetModel> QVPetStableModel::petForPetId(int64_t petId) const
{
    return m_pets ? dynamicRefCast<QVPetModel>(m_pets->objectForId(petId)) : nullptr;
}

Ref<QVPetModel> QVPetStableModel::addNewPet(Ref<LGameDefinitionProtocol> petDef)
{
    markDirty();
    if (!petDef || petForPetDef(*petDef))
        return {};
    Ref<QVPetModel> pet = dynamicRefCast<QVPetModel>(m_pets->createObject());
    // The definition must be set before the pet is counted, because updatePetCount_added reads the
    // identifier and the groups from the pet itself.
    pet->setPetDef(petDef);
    updatePetCount_added(*pet, true);
    // The statistics record belongs to the definition, not to the pet. destroyPet leaves it in
    // place, so a pet of the same definition added later gets its dreams from the same record.
    if (Ref<QVPetDefStats> stats = petDefStatsForPetDef(petDef))
        stats->createPetDreams(*pet);
    return pet;
}

void QVPetStableModel::destroyPet(QVPetModel& pet)
{
    // removeObject may drop the last other reference, and the pet is still used below, so this one
    // keeps it alive.
    Ref<QVPetModel> protect(pet);
    // Counted out before prepForDestruction, while the pet's identifier and definition can still
    // be read.
    updatePetCount_added(pet, false);
    m_pets->removeObject(pet);
    QVTownServices::shared()->addStoreObjectToInventory(pet.definitionIdentifier());
    pet.prepForDestruction();
    // Hands the reference to the run loop, so the pet outlives this call and a caller's plain
    // reference does not dangle as soon as it returns.
    platform::RunLoop::releaseLater(protect);
    markDirty();
}

// Finds the record by definition identifier or makes and stores one. A lookup can therefore change
// the stable, which is why the creating path marks it dirty; a null definition creates nothing.
Ref<QVPetDefStats> QVPetStableModel::petDefStatsForPetDef(const Ref<LGameDefinitionProtocol>& petDef)
{
    if (!petDef)
        return {};
    auto found = m_petDefStats.find(petDef->definitionIdentifier());
    if (found != m_petDefStats.end())
        return found->second;
    Ref<QVPetDefStats> stats = QVPetDefStats::initForPetDef(petDef);
    m_petDefStats.emplace(petDef->definitionIdentifier(), stats);
    markDirty();
    return stats;
}

// Adds each moved-in pet's pending completed dreams, plus one if its call to action can be
// executed. Two pets with 2 and 0 pending dreams, the second with an executable call to action,
// give 2 + 1 = 3.
int32_t QVPetStableModel::totalPendingCompletedPetDreams() const
{
    int32_t total = 0;
    for (const Ref<QVPetModel>& pet : movedInPets())
        total += pet->totalPendingCompletedDreams() + (pet->canExecuteDreamCallToAction() ? 1 : 0);
    return total;
}

std::vector<Ref<QVPetModel>> QVPetStableModel::sortedPetArrayForPetBook(bool vacations) const
{
    // Lower tiers come first. Tier 0 is a pet with something to do: vacation progress under 1.0 in
    // the vacation view, an executable call to action otherwise. The rest get 2 when their dream
    // reward requirements are met, else 1. In the vacation view, progress 0.5 gives 0, while 1.0
    // gives 1 or 2.
    auto tier = [vacations](const Ref<QVPetModel>& pet) {
        if (vacations ? pet->dreamVacationProgressForMissionPetBook() < 1.0f : pet->canExecuteDreamCallToAction())
            return 0;
        return pet->hasCompletedDreamRewardRequirements() ? 2 : 1;
    };
    std::vector<std::pair<int, Ref<QVPetModel>>> tiers;
    for (Ref<QVPetModel>& pet : pets()) {
        if (!vacations || !pet->getVacationDreams().empty())
            tiers.emplace_back(tier(pet), std::move(pet));
    }
    // The sort must be stable and compare only the tier, so that pets of equal tier keep the
    // stable's order.
    std::stable_sort(tiers.begin(), tiers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Ref<QVPetModel>> sorted;
    for (auto& entry : tiers)
        sorted.push_back(std::move(entry.second));
    return sorted;
}

// ---- Check-ins --------------------------------------------------------------------------

std::vector<Ref<QVPetModel>> QVPetStableModel::getPetsForCheckinStatus(int32_t status) const
{
    std::vector<Ref<QVPetModel>> result;
    for (Ref<QVPetModel>& pet : pets()) {
        if (pet->petCheckin() && pet->petCheckinStatus() == status)
            result.push_back(std::move(pet));
    }
    return result;
}

int8_t QVPetStableModel::numPetsForCheckinStatus(int32_t status) const
{
    return int8_t(getPetsForCheckinStatus(status).size());
}

void QVPetStableModel::petCheckinExpired(QVPetModel& pet)
{
    // Cleared before the notification goes out, so listeners that query the stable no longer find
    // this check-in.
    pet.setPetCheckin(nullptr);
    QVGameNotifications::notifyPetCheckinsExpired();
    markForCheckinSchedulingAttempt();
}

void QVPetStableModel::checkinOccurred(platform::Notification&)
{
    markForCheckinSchedulingAttempt();
}

// ---- Courier missions -------------------------------------------------------------------

std::vector<Ref<QVPetModel>> QVPetStableModel::petsOnCourierMissions() const
{
    std::vector<Ref<QVPetModel>> travelling;
    for (const Ref<QVPetModel>& pet : pets()) {
        if (pet->courierMission())
            travelling.push_back(pet);
    }
    return travelling;
}

std::vector<Ref<QVPetModel>> QVPetStableModel::petsWithCourierMissionsReadyToComplete() const
{
    std::vector<Ref<QVPetModel>> ready;
    for (const Ref<QVPetModel>& pet : pets()) {
        if (pet->courierMission() && pet->courierMission()->readyForCompletion())
            ready.push_back(pet);
    }
    return ready;
}

Ref<QVPetModel> QVPetStableModel::petForTrain(int64_t trainId) const
{
    for (const Ref<QVPetModel>& pet : pets()) {
        if (pet->courierMission() && pet->courierMission()->trainId() == trainId)
            return pet;
    }
    return {};
}

// Builds a dictionary keyed by the notification type number as a string. A type with no candidate
// has no key, so readers must expect gaps.
platform::Value QVPetStableModel::getLocalNotificationData() const
{
    platform::Value data = platform::Value::dictionary();
    // The scheduled check-in that starts first.
    Ref<QVPetModel> checkingIn;
    for (const Ref<QVPetModel>& pet : getPetsForCheckinStatus(QVPetCheckIn::kScheduled)) {
        if (!checkingIn
            || pet->petCheckin()->timeUntilCheckinStarts() < checkingIn->petCheckin()->timeUntilCheckinStarts())
            checkingIn = pet;
    }
    if (checkingIn)
        data.set(std::to_string(kPetCheckinNotification), platform::Value(Ref<platform::Object>(checkingIn)));
    // The trip that ends first; of equal times the first pet in the stable's order.
    Ref<QVPetModel> returning;
    double soonest = 0;
    for (const Ref<QVPetModel>& pet : pets()) {
        const Ref<QVPetCourierMission>& mission = pet->courierMission();
        // A mission that is ready to complete has no return left to wait for, so it cannot be the
        // next one to announce.
        if (!mission || mission->readyForCompletion())
            continue;
        double remaining = mission->remainingTime();
        // The null test comes first because soonest means nothing until a pet is chosen. With 300,
        // 120 and 120 seconds left, the second pet is kept, as the third is not strictly less.
        if (!returning || remaining < soonest) {
            returning = pet;
            soonest = remaining;
        }
    }
    if (returning)
        data.set(std::to_string(kPetCourierMissionNotification), platform::Value(Ref<platform::Object>(returning)));
    Ref<QVTownModel> town = QVTownModel::localTown();
    // Without a town there are no houses to look at, but the pet entries gathered so far are still
    // returned.
    if (!town)
        return data;
    // The house being built for a newly bought pet (or for nobody) that is ready first.
    Ref<QVHousingModel> arriving;
    for (const Ref<QVHousingModel>& house : town->getAllBuildingsOfClass<QVHousingModel>()) {
        if (!house->isUnderConstruction())
            continue;
        Ref<QVPetModel> occupant = house->occupant();
        // An occupant that has already moved in is not arriving, even if its house is under
        // construction.
        if (occupant && occupant->wasAssignedToHome())
            continue;
        if (!arriving || house->activeTask()->remainingTime() < arriving->activeTask()->remainingTime())
            arriving = house;
    }
    if (arriving)
        data.set(std::to_string(kPetArrivalNotification), platform::Value(Ref<platform::Object>(arriving)));
    return data;
}

// ---- Counts -----------------------------------------------------------------------------

const std::string& QVPetStableModel::uniqueDefType() const
{
    // Static because the method returns a reference, which must stay valid after the call.
    static const std::string type = "PetDef";
    return type;
}

std::set<std::string> QVPetStableModel::getAllUniqueInstantiatedGameDefs() const
{
    std::set<std::string> identifiers;
    // The keys alone are enough, because a definition whose count drops to 0 is erased from the
    // map.
    for (const auto& [identifier, count] : m_petCounts)
        identifiers.insert(identifier);
    return identifiers;
}

bool QVPetStableModel::isGameDefInstantiated(const LGameDefinitionProtocol& petDef) const
{
    QV_ASSERT(petDef.definitionType() == "PetDef", "Unexpected defType %@", petDef.definitionType());
    return m_petCounts.contains(petDef.definitionIdentifier());
}

void QVPetStableModel::updatePetCount_added(QVPetModel& pet, bool added)
{
    internalUpdatePetCount_added_notify(pet, added, true);
}

// Applies one pet's arrival or departure to both count maps. With notify false it stays silent,
// which generatePetCounts uses to recount the whole stable and then post a single notification.
void QVPetStableModel::internalUpdatePetCount_added_notify(QVPetModel& pet, bool added, bool notify)
{
    std::string identifier = pet.definitionIdentifier();
    // The lookup inserts a 0 for an unknown identifier; the erase below removes it again if the
    // result is 0, so no zero entries remain.
    int32_t count = m_petCounts[identifier] + (added ? 1 : -1);
    if (count < 0 || count > 1) {
        // Saves are outside data: two pets of one definition are kept and logged, not fatal.
        LLOG_ERROR(LogGroup::PetStable, "Pet count of %@ is invalid (%d); pet %lld", identifier, count,
            static_cast<long long>(pet.petId()));
        // A second pet of one definition gives 1 + 1 = 2, stored as 1; removing a pet that was not
        // counted gives -1, treated as 0.
        count = std::clamp(count, 0, 1);
    }
    if (count == 0)
        m_petCounts.erase(identifier);
    else
        m_petCounts[identifier] = count;
    updatePetGroupCount_added(pet, added);
    if (notify)
        QVUniqueGameDefQuery::triggerUniqueDefUpdateNotification_added(pet.petDefReference(), added);
}

void QVPetStableModel::updatePetGroupCount_added(QVPetModel& pet, bool added)
{
    // A pet whose definition cannot be found belongs to no known group, so only its identifier is
    // counted.
    Ref<QVPetDef> definition = pet.petDef();
    if (!definition)
        return;
    // Unlike definition counts, group counts may exceed 1, since pets of different definitions can
    // share a group. Two such pets give 2, removing one leaves 1, and removing the other erases
    // the entry.
    for (const std::string& group : definition->groups()) {
        int32_t count = m_petGroupCounts[group] + (added ? 1 : -1);
        QV_ASSERT(count >= 0, "Pet group count is invalid!");
        if (count <= 0)
            m_petGroupCounts.erase(group);
        else
            m_petGroupCounts[group] = count;
    }
}

// Both maps are cleared first, because the recount adds to whatever is there and would otherwise
// count each pet twice.
void QVPetStableModel::generatePetCounts()
{
    m_petCounts.clear();
    m_petGroupCounts.clear();
    for (const Ref<QVPetModel>& pet : pets())
        internalUpdatePetCount_added_notify(*pet, true, false);
    QVUniqueGameDefQuery::triggerRebuiltNotification(*this);
}

// ---- Persistence ------------------------------------------------------------------------

LPersistablePatchTable QVPetStableModel::patchers()
{
    return { QVPetStablePatchToM1, nullptr, nullptr };
}

// Works on the raw saved record, where no pet or town objects can be asked yet. It only leaves a
// flag, checkPetArrivals, which applyModelPatch_forModelVersion looks for when it does the real
// check. Records without pets pass through unchanged.
platform::Value QVPetStableModel::QVPetStablePatchToM1(platform::Value record)
{
    platform::Value pets = record.get("pets");
    if (!pets.isNull() && !pets.empty()) {
        platform::Value patch = platform::Value::dictionary();
        patch.set("checkPetArrivals", platform::Value(true));
        record.set("__patch_model_to_m1__", std::move(patch));
    }
    return record;
}

void QVPetStableModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    // A record without pets leaves the empty array from the constructor in place, so m_pets does
    // not become null here.
    if (Ref<QVArrayModel> pets = loader.objectForKey<QVArrayModel>("pets"))
        m_pets = pets;
    // Records are found by the key they are kept under and make the dreams of that
    // definition's pet: a record that names another definition would make them for
    // the wrong pet, so it is refused (a fresh one is made when needed); one that
    // names none is given its key's.
    loader.forEachEntryOfDictionaryForKey<QVPetDefStats>(
        "dfst",
        [&](const std::string& key, Ref<QVPetDefStats> record) {
            if (!record->petDef()) {
                LLOG_ERROR(LogGroup::PetStable, "Pet statistics of %@ name no pet definition; given %@", key, key);
                record->repairPetDef(LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", key));
                // Marks the stable as changed, so that the repaired record can replace the stored
                // one at the next save.
                markDirty();
            } else if (record->petDef()->definitionIdentifier() != key) {
                LLOG_ERROR(LogGroup::PetStable, "Dropping pet statistics kept under %@ that name the pet definition %@",
                    key, record->petDef()->definitionIdentifier());
                markDirty();
                // Leaves only the callback for this entry; the remaining records are still loaded.
                return;
            }
            // Saved in key order: the end is where each one goes.
            m_petDefStats.insert_or_assign(m_petDefStats.end(), key, std::move(record));
        },
        [](const std::string& key, const platform::Value& item) {
            LLOG_ERROR(LogGroup::PetStable, "Dropping pet statistics of %@ that are not a record: %@", key, item);
        });
}

void QVPetStableModel::persist(LPersistableObjectArchiver& archiver)
{
    archiver.setObject_forKey(platform::Value(Ref<platform::Object>(m_pets)), "pets");
    platform::Value stats = platform::Value::dictionary();
    // Written under the same identifier that initUsingLoader compares with the record's own
    // definition, so the two must agree or the record is dropped on the next load.
    for (const auto& [identifier, record] : m_petDefStats)
        stats.set(identifier, platform::Value(Ref<platform::Object>(record)));
    archiver.setDictionary_forKey(stats, "dfst");
    QVPersistableGameModel::persist(archiver);
}

void QVPetStableModel::didDeserialize(int pass)
{
    QVPersistableGameModel::didDeserialize(pass);
    for (const Ref<QVPetModel>& pet : pets())
        pet->didDeserialize(pass);
    // Copied after the pets have had their pass, so records they caused to be made are included.
    // Looping over the copy means that a record added meanwhile does not join this pass.
    std::map<std::string, Ref<QVPetDefStats>> stats = m_petDefStats;
    for (const auto& [identifier, record] : stats)
        record->didDeserialize(pass);
}

// Removes pets that never moved in and have no house in the town, and returns each to the store
// inventory by its identifier. Other version indexes, and data without the flag, change nothing.
void QVPetStableModel::applyModelPatch_forModelVersion(const platform::Value& patchData, int versionIndex)
{
    if (versionIndex != 0 || !patchData.get("checkPetArrivals").boolValue())
        return;
    Ref<QVTownModel> town = QVTownModel::localTown();
    for (const Ref<QVPetModel>& pet : pets()) {
        // Without a town only the pet's own moved-in state can keep it.
        if (pet->wasAssignedToHome() || (town && town->getHouseForPetId(pet->petId())))
            continue;
        // The list being looped over holds its own reference, so the pet can still be read after
        // its removal. The counts are not adjusted here; generatePetCounts has to follow.
        m_pets->removeObject(*pet);
        QVTownServices::shared()->addStoreObjectToInventory(pet->definitionIdentifier());
    }
}

// Lists each pet as identifier#id in array order, for example <QVPetStableModel cat#3 dog#7>; an
// empty stable gives <QVPetStableModel>.
std::string QVPetStableModel::description() const
{
    std::string text = "<QVPetStableModel";
    for (const Ref<QVPetModel>& pet : pets())
        text += " " + pet->definitionIdentifier() + "#" + std::to_string(pet->petId());
    return text + ">";
}
