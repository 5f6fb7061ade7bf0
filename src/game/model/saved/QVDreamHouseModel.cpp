/*
 * Completes a dream when the pet has its dream house, through the event or at once if it already
 * lives there. Besides that it lets a pending state be forced onto the dream, after which the
 * house is told to bring itself in line, and it reports the construction price to analytics.
 */
#include "game/model/saved/QVDreamHouseModel.h"

#include "game/model/definitions/QVDreamDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"

std::string_view QVDreamHouseModel::eventName() const
{
    return QVGameEvent::kGoalDreamHouseBuilt;
}

void QVDreamHouseModel::handleEvent(platform::Notification& notification)
{
    Ref<QVPetModel> subject = eventPet(notification);
    if (!subject || !isSamePet(subject.get()))
        return;
    // The event announces a dream house, so a pet without one means that event and model disagree.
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
    // No state means nothing is pending, so the dream and the house are left alone.
    if (!state)
        return;
    setDreamState(*state);
    // A forced state does not pass through completeDream, so listening has to be stopped here.
    if (!isActive())
        unbindNotifications();
    markDirty();
    Ref<QVPetModel> owner = pet();
    // The house comes last, when the new state is already set; a pet without a home or in another
    // kind of building is skipped.
    if (Ref<QVHousingModel> house = owner ? dynamicRefCast<QVHousingModel>(owner->getHomeBuilding()) : nullptr)
        house->forceFixUpDreamHouse();
}

void QVDreamHouseModel::addAnalyticsFields(QVAnalyticsEventFields& fields) const
{
    Ref<QVPetDef> definition = dynamicRefCast<QVPetDef>(QVDefinitionRef::resolve(petDefReference()));
    Ref<QVHousingDef> house = definition ? definition->dreamHouseDef() : nullptr;
    LDefinitionProxy<QVBuildingUpgradeDef> construction
        = house ? house->constructionTask() : LDefinitionProxy<QVBuildingUpgradeDef>();
    // Each link, from pet definition to dream house to construction task, may be missing; the
    // price is then empty and priceFields writes empty texts.
    std::optional<QVStorePrice> price
        = construction.hasValidGameDefinition() ? construction->costPrice() : std::nullopt;
    priceFields(price, fields.value, fields.ident);
    fields.status = house ? house->definitionIdentifier() : std::string();
}
