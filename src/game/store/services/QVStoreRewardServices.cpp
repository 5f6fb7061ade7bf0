/*
 * Lets the model handle rewards as plain platform::Objects by finding the LReward or LRewardDef
 * behind each one and passing the call on. A definition generates a new reward or adds to an
 * existing one; the other calls pay a reward, read it, or turn it into an archive and back. A
 * reward object of the wrong type is logged and answered with a default value. The class keeps no
 * state, so everything it needs comes in with the call.
 */
#include "game/store/services/QVStoreRewardServices.h"

#include "base/core/LLogMacro.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreItem.h"
#include "game/store/rewards/LReward.h"
#include "game/store/rewards/LRewardDef.h"
#include "game/store/rewards/LRewardDefaultDef.h"
#include "game/store/rewards/LUIReward.h"
#include "game/store/rewards/QVDelightRewardDef.h"
#include "game/store/rewards/QVRewardNodeDef.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Services.h"

namespace {

// The pointer is borrowed from the object passed in and must not outlive it. Null means the wrong
// type was already logged, so callers return their default without another message.
LReward* rewardServicesReward(platform::Object& reward)
{
    auto* typed = dynamic_cast<LReward*>(&reward);
    if (!typed)
        LLOG_ERROR(LogGroup::Rewards, "%@ is not a reward", reward.description());
    return typed;
}

} // namespace

void QVStoreRewardServices::registerServices()
{
    // The definition classes are registered before the service is set, so code that finds the
    // service can rely on them.
    registerDefinitionClasses();
    platform::Services::set<QVRewardServices>(makeRef<QVStoreRewardServices>());
}

void QVStoreRewardServices::registerDefinitionClasses()
{
    // Nodes first: reward definitions make their nodes as they load.
    QVRewardNodeDef::registerRewardNodeClasses();
    LGameDefinition::registerClasses({ LGameDefinition::classEntry<QVDelightRewardDef>(),
        LGameDefinition::classEntry<LRewardDef>(), LGameDefinition::classEntry<LRewardDefaultDef>() });
}

bool QVStoreRewardServices::isValidRewardDef(const Ref<platform::Object>& rewardDef)
{
    // Valid means no more than that LRewardDef can resolve the object; no reward is generated to
    // find out.
    return static_cast<bool>(LRewardDef::resolve(rewardDef));
}

Ref<platform::Object> QVStoreRewardServices::generateNewReward(
    platform::Object& rewardDef, const platform::Value& context)
{
    Ref<LRewardDef> definition = LRewardDef::resolve(Ref<platform::Object>(rewardDef));
    // A definition that does not resolve gives a null reward and no message. isValidRewardDef
    // makes the same test ahead of time.
    if (!definition)
        return {};
    return definition->generateNewQVRewardWithContext(context);
}

void QVStoreRewardServices::addReward(
    platform::Object& rewardDef, platform::Object& reward, const platform::Value& context, bool bonus)
{
    Ref<LRewardDef> definition = LRewardDef::resolve(Ref<platform::Object>(rewardDef));
    LReward* target = rewardServicesReward(reward);
    // Both lookups have run by now, so a wrong reward object is logged even if the definition did
    // not resolve. Unless both succeed, the reward stays as it was.
    if (definition && target)
        definition->generateQVReward_withContext_bonus(*target, context, bonus);
}

platform::Value QVStoreRewardServices::grantImmediateReward(platform::Object& reward)
{
    LReward* target = rewardServicesReward(reward);
    // The fallback is an empty array, as in isoLootObjects, whereas archiveReward falls back to a
    // null value.
    return target ? target->grantImmediateReward() : platform::Value::array();
}

int64_t QVStoreRewardServices::hardCurrency(platform::Object& reward)
{
    LReward* target = rewardServicesReward(reward);
    return target ? target->hardCurrency() : 0;
}

int64_t QVStoreRewardServices::softCurrency(platform::Object& reward)
{
    LReward* target = rewardServicesReward(reward);
    return target ? target->softCurrency() : 0;
}

std::optional<int64_t> QVStoreRewardServices::firstDisplayLineValue(platform::Object& reward)
{
    LReward* target = rewardServicesReward(reward);
    std::vector<Ref<LUIReward>> lines = target ? target->uiRewards() : std::vector<Ref<LUIReward>>();
    // A wrong object and a reward with no lines both arrive here as an empty list, which keeps
    // front() from being called on an empty vector. A first line worth 0 is still returned as 0;
    // nullopt means there is no line.
    if (lines.empty())
        return std::nullopt;
    return lines.front()->value();
}

platform::Value QVStoreRewardServices::isoLootObjects(platform::Object& reward)
{
    LReward* target = rewardServicesReward(reward);
    return target ? target->getIsoLootObjects() : platform::Value::array();
}

platform::Value QVStoreRewardServices::archiveReward(platform::Object& reward)
{
    LReward* target = rewardServicesReward(reward);
    return target ? target->archive() : platform::Value();
}

Ref<platform::Object> QVStoreRewardServices::restoreReward(const platform::Value& archive)
{
    return LReward::restoreFromArchive(archive);
}

Ref<LGameDefinitionProtocol> QVStoreRewardServices::gameDefinitionOfStoreObject(platform::Object& storeObject)
{
    if (dynamic_cast<LStoreItem*>(&storeObject))
        return QVRewardNodeDef::gameDefinitionOfStoreItem(storeObject);
    // The inventory names the store object by its identifier.
    auto* named = dynamic_cast<QVGameEventIdentifier*>(&storeObject);
    Ref<LStore> store = LStore::sharedStore();
    // The lookup runs only when there is both a store and an identifier, since && binds tighter
    // than ?:. An unknown identifier, or a store object that is not an item, also ends as null.
    Ref<LStoreItem> item
        = store && named ? dynamicRefCast<LStoreItem>(store->storeObjectForIdentifier(named->identifier())) : nullptr;
    return item ? QVRewardNodeDef::gameDefinitionOfStoreItem(*item) : nullptr;
}
