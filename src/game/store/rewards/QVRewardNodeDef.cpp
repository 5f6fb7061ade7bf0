/*
 * Supplies what the store-item reward nodes share: registering their classes, finding a store item
 * in the catalogue, describing it as loot and as a display line, and finding the definition it
 * grants. Store items travel as plain platform objects, so the helpers cast them back and answer
 * empty when the type does not match.
 */
#include "game/store/rewards/QVRewardNodeDef.h"

#include "base/core/LLogMacro.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreItem.h"
#include "game/store/rewards/LUIReward.h"
#include "game/store/rewards/QVStoreItemRewardNodeDef.h"
#include "game/store/rewards/QVWeightedGameDefRewardNodeDef.h"
#include "platform/foundation/LogGroups.h"

namespace {

} // namespace

// Must run before reward records are read, since a node whose type is not registered yet cannot be
// created.
void QVRewardNodeDef::registerRewardNodeClasses()
{
    registerRewardNodeClass<QVWeightedGameDefRewardNodeDef>();
    registerRewardNodeClass<QVStoreItemRewardNodeDef>();
}

platform::Value QVRewardNodeDef::generateStoreItemIsoObject(const platform::Object& storeItem) const
{
    return platform::Value::dictionary({ { "kind", "store_item" }, { "amount", 1 }, { "sprite", icon() },
        { "source", identifier() }, { "store_item_id", identifierOfStoreItem(storeItem) } });
}

std::vector<Ref<LUIReward>> QVRewardNodeDef::generateUIRewards(const LCustomReward&)
{
    return { LUIReward::rewardWithValue_bonus_icon(1, 0, icon()) };
}

Ref<platform::Object> QVRewardNodeDef::storeItemForIdentifier(const std::string& identifier)
{
    Ref<LStore> store = LStore::sharedStore();
    // Without a shared store, or when the identifier belongs to a store object that is not a store
    // item, the result is the same as for an unknown identifier.
    Ref<LStoreItem> item = store ? dynamicRefCast<LStoreItem>(store->storeObjectForIdentifier(identifier)) : nullptr;
    if (!item) {
        LLOG_ERROR(LogGroup::Rewards, "Unable to create store item for reward: '%@'", identifier);
        return {};
    }
    return item;
}

std::string QVRewardNodeDef::identifierOfStoreItem(const platform::Object& storeItem)
{
    auto* item = dynamic_cast<const LStoreObject*>(&storeItem);
    return item ? item->identifier() : std::string();
}

// Creates a game item from the store item and returns it only if that item is itself a game
// definition. None therefore also covers store items that grant something else.
Ref<LGameDefinitionProtocol> QVRewardNodeDef::gameDefinitionOfStoreItem(const platform::Object& storeItem)
{
    auto* item = dynamic_cast<const LStoreItem*>(&storeItem);
    if (!item)
        return {};
    // Making the game item reads the item, never changes it.
    Ref<platform::Object> gameItem = const_cast<LStoreItem*>(item)->createGameItem();
    return dynamicRefCast<LGameDefinitionProtocol>(gameItem);
}
