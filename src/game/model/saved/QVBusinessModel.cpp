/*
 * Adds an owner pet to a building and ties production to it. The link is kept on both sides, as
 * the owner's id here and the business's id on the pet, and assignOwner changes the two together.
 * The owner also enters the reward context and decides which marker is shown.
 */
#include "game/model/saved/QVBusinessModel.h"

#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/events/QVRewardServices.h"
#include "game/model/saved/QVModelAnalyticsServices.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTaskModel.h"
#include "game/model/saved/QVTownServices.h"
#include "platform/foundation/Services.h"

#include <optional>

// Looks the pet up by id on each call; the result can be empty even when hasOwner() is true, if
// the stable or the pet is not found.
Ref<QVPetModel> QVBusinessModel::owner() const
{
    if (m_ownerId == 0)
        return {};
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    return stable ? stable->petForPetId(m_ownerId) : nullptr;
}

void QVBusinessModel::assignOwner(const Ref<QVPetModel>& pet)
{
    if (isUnderConstruction())
        return;
    int64_t newId = pet ? pet->petId() : 0;
    if (newId == m_ownerId)
        return;
    Ref<QVBusinessModel> protect(*this);
    std::optional<std::string> petName;
    if (pet)
        petName = pet->petDefReference() ? pet->petDefReference()->definitionIdentifier() : std::string();
    // hasOwner() still describes the old owner here: a first owner is recorded as "Add", a
    // replacement or removal as "Change".
    platform::Services::get<QVModelAnalyticsServices>()->recordAnalyticsEvent("BizOwnder",
        hasOwner() ? "Change" : "Add",
        buildingDefReference() ? buildingDefReference()->definitionIdentifier() : std::string(), petName);
    stopAndCancelProductTask();
    // owner() still finds the old pet only because m_ownerId is changed afterwards.
    if (Ref<QVPetModel> previous = owner())
        previous->assignToBusiness(0);
    m_ownerId = newId;
    if (pet) {
        Ref<QVBusinessModel> other = pet->getBusinessBuilding();
        // The pet's former business clears the pet's link on its way out, so this must run before
        // the pet is linked to this building below.
        if (other && other.get() != this)
            other->assignOwner(nullptr);
        pet->assignToBusiness(buildingId());
        // Needs m_ownerId already set, because canStartProductTask refuses without an owner.
        startProductTask();
    } else {
        stopAndCancelProductTask();
    }
    markDirty();
    updateVisuals();
}

void QVBusinessModel::cleanupOnSale()
{
    if (Ref<QVPetModel> pet = owner())
        pet->assignToBusiness(0);
}

platform::Value QVBusinessModel::rewardContext()
{
    platform::Value context = QVBuildingModel::rewardContext();
    if (Ref<QVPetModel> pet = owner())
        context.set("pet", platform::Value(Ref<platform::Object>(pet)));
    return context;
}

int32_t QVBusinessModel::isoAccessoryToDisplay()
{
    int32_t base = QVBuildingModel::isoAccessoryToDisplay();
    // A construction marker wins over the owner and product markers.
    if (base != kAccessoryNone || !hasIdentifier())
        return base;
    if (!hasOwner())
        return kAccessoryNoOwner;
    if (!isProductTaskReadyForPlayerCollect())
        return kAccessoryNone;
    // Generating the reward here also keeps it, so completion pays the reward this marker was
    // chosen from.
    Ref<QVGrantRewardNotificationData> data = generateRewardForActiveTask();
    Ref<platform::Object> reward = data ? data->reward() : nullptr;
    return reward && platform::Services::get<QVRewardServices>()->hardCurrency(*reward) != 0
        ? kAccessoryHardCurrencyReady
        : kAccessoryProductReady;
}

void QVBusinessModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVBuildingModel::initUsingLoader(loader);
    m_ownerId = loader.numberForKey("ownId").longLongValue();
}

void QVBusinessModel::persist(LPersistableObjectArchiver& archiver)
{
    QVBuildingModel::persist(archiver);
    archiver.setNumber_forKey(platform::Value(static_cast<long long>(m_ownerId)), "ownId");
}
