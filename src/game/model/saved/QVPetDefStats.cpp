/*
 * Holds the dreams and reward flags that belong to a pet definition and not to a single pet.
 * createPetDreams brings the dream list in line with the definition, and the queries filter that
 * one list by type bits or by state. Changes to the list or the flags go through markStableDirty,
 * so that the local stable is marked along with the record. After a load the pet calls
 * createPetDreams in its pass 0, and the partner's store unlock is repeated here in pass 1.
 */
#include "game/model/saved/QVPetDefStats.h"

#include "game/model/definitions/QVPetDef.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVDreamHouseModel.h"
#include "game/model/saved/QVDreamModel.h"
#include "game/model/saved/QVDreamVacationModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTownServices.h"
#include "platform/foundation/Assert.h"

#include <algorithm>

Ref<QVPetDefStats> QVPetDefStats::initForPetDef(Ref<LGameDefinitionProtocol> petDef)
{
    Ref<QVPetDefStats> stats = makeRef<QVPetDefStats>();
    stats->m_petDef = std::move(petDef);
    return stats;
}

// Gives the state of the first dream whose reference is of type DreamHouseDef. No such dream gives
// nullopt, so a caller can tell a missing house dream from one whose state is 0.
std::optional<int32_t> QVPetDefStats::isolatePetHouseDreamState(const std::vector<Ref<QVDreamModel>>& dreams)
{
    for (const Ref<QVDreamModel>& dream : dreams) {
        if (dream->dreamDefReference() && dream->dreamDefReference()->definitionType() == "DreamHouseDef")
            return dream->dreamState();
    }
    return std::nullopt;
}

// Rebuilds the list in the definition's order. Dreams already held are reused as objects and so
// keep their progress, new ones are created, and those the definition no longer names fall away:
// with A and B held and B and C wanted, B is kept, C is made and A is dropped.
void QVPetDefStats::createPetDreams(QVPetModel& pet)
{
    QV_ASSERT(QVDefinitionRef::equal(pet.petDefReference(), m_petDef), "Unexpected pet model!");
    Ref<QVPetDef> definition = pet.petDef();
    if (!definition)
        return;
    const std::vector<Ref<LGameDefinitionProxy>>& wanted = definition->petDreamDefs();
    auto findDream = [this](const LGameDefinitionProtocol& dreamDef) -> Ref<QVDreamModel> {
        for (const Ref<QVDreamModel>& dream : m_petDreams) {
            if (dream->dreamDefReference() && dream->dreamDefReference()->isEqual(dreamDef))
                return dream;
        }
        return {};
    };
    // Equal counts with each wanted dream found mean there is nothing to merge, whatever the
    // order: A, B held against B, A wanted leaves the list alone and marks nothing dirty.
    bool same = wanted.size() == m_petDreams.size();
    for (const Ref<LGameDefinitionProxy>& dreamDef : wanted)
        same = same && findDream(*dreamDef);
    if (same)
        return;
    // Read before the list is replaced, because the old house dream may not be in the new one and
    // its state would go with it.
    std::optional<int32_t> houseState = isolatePetHouseDreamState(m_petDreams);
    std::vector<Ref<QVDreamModel>> dreams;
    for (const Ref<LGameDefinitionProxy>& dreamDef : wanted) {
        if (Ref<QVDreamModel> kept = findDream(*dreamDef)) {
            dreams.push_back(kept);
            continue;
        }
        Ref<QVDreamModel> dream = QVDreamModel::createForDreamDef_petModel(dreamDef, pet);
        // A dream that cannot be created is skipped. The list is then shorter than the
        // definition's, so the count test above fails on the next call and the creation is tried
        // again.
        if (!dream)
            continue;
        // Only a newly made house dream gets here, since a kept one already has its state. It
        // takes over the state of the house dream held before, so a changed dream house does not
        // start from the beginning.
        if (dynamicRefCast<QVDreamHouseModel>(dream) && houseState)
            dream->applySpecialPendingDreamState(houseState);
        dreams.push_back(dream);
    }
    m_petDreams = std::move(dreams);
    markStableDirty();
}

void QVPetDefStats::notifyPetDestroyed()
{
    // Walks a copy, so the loop and its dreams stay valid even if a callback leads to m_petDreams
    // being replaced.
    for (const Ref<QVDreamModel>& dream : std::vector(m_petDreams))
        dream->petWasDestroyed();
}

std::vector<Ref<QVDreamModel>> QVPetDefStats::getPetDreamsForMask(uint32_t mask) const
{
    std::vector<Ref<QVDreamModel>> result;
    for (const Ref<QVDreamModel>& dream : m_petDreams) {
        // One shared bit is enough: type 4 passes mask 6, and mask 0 passes nothing.
        if (dream->dreamType() & mask)
            result.push_back(dream);
    }
    return result;
}

int32_t QVPetDefStats::totalDreamVacationCount() const
{
    return int32_t(getPetDreamsForMask(QVPetModel::kVacationDreamType).size());
}

bool QVPetDefStats::allVacationDreamsCompleted() const
{
    std::vector<Ref<QVDreamModel>> vacations = getPetDreamsForMask(QVPetModel::kVacationDreamType);
    // all_of is true for an empty list, so a definition without vacation dreams counts as having
    // them all completed.
    return std::all_of(
        vacations.begin(), vacations.end(), [](const Ref<QVDreamModel>& dream) { return dream->isComplete(); });
}

bool QVPetDefStats::wasVacationCompleted(const LGameDefinitionProtocol& missionDef) const
{
    for (const Ref<QVDreamModel>& dream : getPetDreamsForMask(QVPetModel::kVacationDreamType)) {
        // The type bits do not guarantee the class, so a dream that is not a QVDreamVacationModel
        // has no mission to compare and is passed over.
        auto* vacation = dynamic_cast<QVDreamVacationModel*>(dream.get());
        Ref<LGameDefinitionProtocol> mission = vacation ? vacation->missionDef() : nullptr;
        if (mission && mission->isEqual(missionDef) && dream->isComplete())
            return true;
    }
    return false;
}

int32_t QVPetDefStats::numDreamsForState(int32_t state) const
{
    return int32_t(std::count_if(m_petDreams.begin(), m_petDreams.end(),
        [state](const Ref<QVDreamModel>& dream) { return dream->dreamState() == state; }));
}

void QVPetDefStats::markStableDirty()
{
    markDirty();
    if (Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable())
        stable->markDirty();
}

void QVPetDefStats::setHasGrantedMoveInReward(bool value)
{
    if (value == m_hasGrantedMoveInReward)
        return;
    m_hasGrantedMoveInReward = value;
    markStableDirty();
}

// Only records that the reward was shown. Unlocking the partner is a separate call to
// unlockSoulmatePet, which didDeserialize repeats while this flag is set.
void QVPetDefStats::setHasDisplayedDreamReward(bool value)
{
    if (value == m_hasDisplayedDreamReward)
        return;
    m_hasDisplayedDreamReward = value;
    markStableDirty();
}

// Opens the store lock of the partner pet; false means that the definition does not resolve or
// names no partner, and that nothing was unlocked.
bool QVPetDefStats::unlockSoulmatePet()
{
    Ref<QVPetDef> definition = dynamicRefCast<QVPetDef>(QVDefinitionRef::resolve(m_petDef));
    Ref<QVPetDef> partner = definition ? definition->dreamPartnerPet() : nullptr;
    if (!partner)
        return false;
    QVTownServices::shared()->unlockStoreObjectLock(partner->definitionIdentifier());
    return true;
}

void QVPetDefStats::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    // Items that are no dreams are left out.
    loader.forEachItemOfArrayForKey<QVDreamModel>(
        "pdrm", [&](Ref<QVDreamModel> dream) { m_petDreams.push_back(std::move(dream)); },
        [](const platform::Value&) {});
    std::string_view identifier = loader.stringForKey("pdef").stringView();
    // Without an identifier m_petDef stays null until repairPetDef supplies it.
    if (!identifier.empty())
        m_petDef = LGameDefinitionProxy::proxyForType_andIdentifierViews("PetDef", identifier);
    m_hasGrantedMoveInReward = loader.numberForKey("mvir").boolValue();
    m_hasDisplayedDreamReward = loader.numberForKey("drmr").boolValue();
}

void QVPetDefStats::persist(LPersistableObjectArchiver& archiver)
{
    archiver.setArray_forKey(m_petDreams, "pdrm");
    if (m_petDef)
        archiver.setText_forKey(m_petDef->definitionIdentifier(), "pdef");
    archiver.setNumber_forKey(platform::Value(m_hasGrantedMoveInReward), "mvir");
    archiver.setNumber_forKey(platform::Value(m_hasDisplayedDreamReward), "drmr");
    QVPersistableGameModel::persist(archiver);
}

void QVPetDefStats::didDeserialize(int pass)
{
    QVPersistableGameModel::didDeserialize(pass);
    // The unlock itself is not part of this record, so it is derived again from the saved flag
    // after each load.
    if (pass == 1 && m_hasDisplayedDreamReward)
        unlockSoulmatePet();
}
