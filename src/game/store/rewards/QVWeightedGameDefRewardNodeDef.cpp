/*
 * Draws a random definition by weight and grants the store item with the same identifier. Unlike a
 * fixed item, the draw differs each time, so its outcome is stored in the custom reward's
 * properties, where loot generation and restoring read it.
 */
#include "game/store/rewards/QVWeightedGameDefRewardNodeDef.h"

#include "game/model/definitions/QVDropWeightSystem.h"
#include "game/store/rewards/LReward.h"

void QVWeightedGameDefRewardNodeDef::applyReward_withContext(LReward& reward, const platform::Value&)
{
    // Only the identifier of the drawn proxy is used; when nothing is drawn, the reward is left
    // unchanged.
    Ref<LGameDefinitionProxy> drawn = QVDropWeightSystem::randomProxy_type(gameDefType(), gameDefWeight());
    if (!drawn)
        return;
    reward.addCustomReward(customRewardForStoreItem(drawn->definitionIdentifier()));
}

// Shared by drawing and restoring, so both produce the same properties. An identifier with no
// store item gives none.
Ref<LCustomReward> QVWeightedGameDefRewardNodeDef::customRewardForStoreItem(const std::string& identifier)
{
    Ref<platform::Object> storeItem = storeItemForIdentifier(identifier);
    if (!storeItem)
        return {};
    // The identifier travels with the item so that a saved reward can find it again.
    platform::Value properties
        = platform::Value::dictionary({ { "storeItem", platform::Value(storeItem) }, { "store_item_id", identifier } });
    return LCustomReward::customRewardWithType_properties_delegate(
        nodeType(), std::move(properties), Ref<LRewardNodeDef>(*this));
}

platform::Value QVWeightedGameDefRewardNodeDef::generateLoot(const LCustomReward& customReward)
{
    // Uses the item object kept at creation, without another catalogue lookup.
    const Ref<platform::Object>& storeItem = customReward.properties()["storeItem"].objectValue();
    return storeItem ? generateStoreItemIsoObject(*storeItem) : platform::Value();
}

Ref<LCustomReward> QVWeightedGameDefRewardNodeDef::restoreCustomReward(
    const std::string& type, const platform::Value& properties)
{
    if (type != nodeType())
        return {};
    // Rebuilds from the saved identifier instead of drawing again, so the player keeps the item
    // first drawn.
    return customRewardForStoreItem(properties["store_item_id"].stringValue());
}
