/*
 * Decides whether a definition may still be given as a reward, and announces changes to the set of
 * unique ones. The answers come from the delegate that QVUniqueGameDefSources returns for a
 * definition's type. The query keeps no fields of its own and looks the delegate up anew on each
 * call, so it follows whatever the sources answer at that moment.
 */
#include "game/model/definitions/QVUniqueGameDefQuery.h"

#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVRebuiltUniqueDefListData.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"

namespace {

Ref<QVUniqueGameDefQuery>& sharedUniqueGameDefQuery()
{
    static platform::SharedSlot<Ref<QVUniqueGameDefQuery>> shared;
    return shared.value();
}

} // namespace

Ref<QVUniqueGameDefQuery> QVUniqueGameDefQuery::getInstance()
{
    Ref<QVUniqueGameDefQuery>& shared = sharedUniqueGameDefQuery();
    // reset() also leaves the slot empty, so the next call after it builds a fresh query.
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
    // dynamic_cast turns a null pointer into null, so an empty reference needs no check
    // beforehand.
    return dynamic_cast<QVUniqueGameDefQueryDelegate*>(object.get());
}

Ref<platform::Object> QVUniqueGameDefQuery::delegateForGameDefType(std::string_view gameDefType) const
{
    Ref<platform::Object> delegate
        = platform::Services::get<QVUniqueGameDefSources>()->delegateForGameDefType(gameDefType);
    // An object that does not implement the delegate interface counts as none, which lets
    // canGrantGameDefReward dereference the result of asDelegate unchecked.
    return asDelegate(delegate) ? delegate : Ref<platform::Object>();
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

bool QVUniqueGameDefQuery::canGrantGameDefReward(const LGameDefinitionProtocol& definition) const
{
    Ref<platform::Object> delegate = delegateForGameDefType(definition.definitionType());
    // A type without a delegate is not unique, so its definitions stay grantable however often
    // they were granted.
    if (!delegate)
        return true;
    if (asDelegate(delegate)->isGameDefInstantiated(definition))
        return false;
    // A definition that is not instantiated can still be refused, because a copy waiting in the
    // inventory counts as owned.
    return !platform::Services::get<QVUniqueGameDefSources>()->holdsUnplacedStoreObject(
        definition.definitionIdentifier());
}

void QVUniqueGameDefQuery::triggerUniqueDefUpdateNotification_added(Ref<platform::Object> definition, bool added)
{
    if (added)
        QVGameNotifications::notifyUniqueGameDefInstantiated(definition);
    else
        QVGameNotifications::notifyUniqueGameDefRemoved(definition);
}

void QVUniqueGameDefQuery::triggerRebuiltNotification(const QVUniqueGameDefQueryDelegate& delegate)
{
    Ref<QVRebuiltUniqueDefListData> data = makeRef<QVRebuiltUniqueDefListData>();
    data->setDefType(delegate.uniqueDefType());
    data->setDefIds(delegate.getAllUniqueInstantiatedGameDefs());
    QVGameNotifications::notifyInstantiatedUniqueGameDefListRebuilt(data);
}
