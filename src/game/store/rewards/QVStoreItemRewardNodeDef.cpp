/*
 * Grants the one store item named in the node's record. Applying the node checks whether the item
 * may be granted and adds a custom reward with this node as its delegate. Loot generation later
 * looks the item up again from the record, so the custom reward carries no properties.
 */
#include "game/store/rewards/QVStoreItemRewardNodeDef.h"

#include "game/model/definitions/QVUniqueGameDefQuery.h"
#include "game/store/rewards/LReward.h"

bool QVStoreItemRewardNodeDef::shouldGiveReward() const
{
    Ref<platform::Object> storeItem = storeItemForIdentifier(storeItemIdentifier());
    if (!storeItem)
        return false;
    Ref<LGameDefinitionProtocol> gameItem = gameDefinitionOfStoreItem(*storeItem);
    // Items that grant no game definition have nothing to be unique about and pass; the others
    // depend on the query.
    return !gameItem || QVUniqueGameDefQuery::getInstance()->canGrantGameDefReward(*gameItem);
}

void QVStoreItemRewardNodeDef::applyReward_withContext(LReward& reward, const platform::Value&)
{
    if (!shouldGiveReward())
        return;
    reward.addCustomReward(LCustomReward::customRewardWithType_properties_delegate(
        nodeType(), platform::Value::dictionary(), Ref<LRewardNodeDef>(*this)));
}

platform::Value QVStoreItemRewardNodeDef::generateLoot(const LCustomReward&)
{
    Ref<platform::Object> storeItem = storeItemForIdentifier(storeItemIdentifier());
    return storeItem ? generateStoreItemIsoObject(*storeItem) : platform::Value();
}

// Whether the item may still be granted is not checked again here, so a saved reward comes back
// even if the player has gained the definition since.
Ref<LCustomReward> QVStoreItemRewardNodeDef::restoreCustomReward(const std::string& type, const platform::Value&)
{
    if (type != nodeType())
        return {};
    return LCustomReward::customRewardWithType_properties_delegate(
        nodeType(), platform::Value::dictionary(), Ref<LRewardNodeDef>(*this));
}
