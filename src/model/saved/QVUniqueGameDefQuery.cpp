/*
 * Answers whether a game definition is of a kind the player may hold just once, and sends
 * notifications when the set of those in use changes. A query looks for the delegate responsible
 * for the definition's type, here the local pet stable; finding none means the type isn't unique.
 * The query object is shared and made on first use, but the stable is looked up afresh for each
 * question.
 */
#include "model/saved/QVUniqueGameDefQuery.h"

#include "model/events/QVGameNotifications.h"
#include "model/events/QVRebuiltUniqueDefListData.h"
#include "model/saved/QVPetStableModel.h"
#include "model/saved/QVPlayerInventoryModel.h"

namespace {

// Returned by reference, so getInstance and reset work on the same slot; after a reset the next
// getInstance makes a new object.
Ref<QVUniqueGameDefQuery>& sharedUniqueGameDefQuery()
{
    static Ref<QVUniqueGameDefQuery> shared;
    return shared;
}

// Whether the player holds an unplaced copy of the store object of that identifier.
bool uniqueQueryInventoryHolds(const std::string& identifier)
{
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory();
    return inventory && inventory->hasStoreObject(identifier);
}

} // namespace

Ref<QVUniqueGameDefQuery> QVUniqueGameDefQuery::getInstance()
{
    Ref<QVUniqueGameDefQuery>& shared = sharedUniqueGameDefQuery();
    if (!shared)
        shared = makeRef<QVUniqueGameDefQuery>();
    return shared;
}

void QVUniqueGameDefQuery::reset()
{
    sharedUniqueGameDefQuery() = nullptr;
}

QVUniqueGameDefQueryDelegate* QVUniqueGameDefQuery::asDelegate(const Ref<platform::Object>& object)
{
    return dynamic_cast<QVUniqueGameDefQueryDelegate*>(object.get());
}

Ref<platform::Object> QVUniqueGameDefQuery::delegateForGameDefType(std::string_view gameDefType) const
{
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    // With no local stable, no type counts as unique.
    if (!stable || stable->uniqueDefType() != gameDefType)
        return {};
    return stable;
}

Ref<platform::Object> QVUniqueGameDefQuery::delegateForGameDef(const platform::Object& object) const
{
    auto* definition = dynamic_cast<const LGameDefinitionProtocol*>(&object);
    if (!definition)
        return {};
    return delegateForGameDefType(definition->definitionType());
}

bool QVUniqueGameDefQuery::isUniqueGameDefType(std::string_view gameDefType) const
{
    return static_cast<bool>(delegateForGameDefType(gameDefType));
}

bool QVUniqueGameDefQuery::isUniqueGameDef(const platform::Object& object) const
{
    return static_cast<bool>(delegateForGameDef(object));
}

// A definition of a type that isn't unique can be granted repeatedly. A unique one is refused when
// it is already instantiated or when an unplaced copy lies in the inventory.
bool QVUniqueGameDefQuery::canGrantGameDefReward(const LGameDefinitionProtocol& definition) const
{
    Ref<platform::Object> delegate = delegateForGameDefType(definition.definitionType());
    if (!delegate)
        return true;
    if (asDelegate(delegate)->isGameDefInstantiated(definition))
        return false;
    return !uniqueQueryInventoryHolds(definition.definitionIdentifier());
}

void QVUniqueGameDefQuery::triggerUniqueDefUpdateNotification_added(Ref<platform::Object> definition, bool added)
{
    if (added)
        QVGameNotifications::notifyUniqueGameDefInstantiated(definition);
    else
        QVGameNotifications::notifyUniqueGameDefRemoved(definition);
}

// Sends the full list of ids after a rebuild, where triggerUniqueDefUpdateNotification_added
// reports a single definition.
void QVUniqueGameDefQuery::triggerRebuiltNotification(const QVUniqueGameDefQueryDelegate& delegate)
{
    Ref<QVRebuiltUniqueDefListData> data = makeRef<QVRebuiltUniqueDefListData>();
    data->setDefType(delegate.uniqueDefType());
    data->setDefIds(delegate.getAllUniqueInstantiatedGameDefs());
    QVGameNotifications::notifyInstantiatedUniqueGameDefListRebuilt(data);
}
