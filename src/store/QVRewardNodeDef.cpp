/*
 * Registers two reward node classes and describes a reward in two forms, a dictionary for a store
 * item and a list for the interface, both using the node's own icon.
 */
#include "store/QVRewardNodeDef.h"

#include "core/LLogMacro.h"
#include "store/LUIReward.h"
#include "store/QVStoreItemRewardNodeDef.h"
#include "store/QVWeightedGameDefRewardNodeDef.h"

namespace {

constexpr const char* kRewardNodeStoreLogGroup = "Rewards";

} // namespace

void QVRewardNodeDef::registerRewardNodeClasses()
{
    registerRewardNodeClass<QVWeightedGameDefRewardNodeDef>();
    registerRewardNodeClass<QVStoreItemRewardNodeDef>();
}

// "source" names this node while "store_item_id" is taken from the item passed in; the amount is
// fixed at 1.
platform::Value QVRewardNodeDef::generateStoreItemIsoObject(const platform::Object& storeItem) const
{
    return platform::Value::dictionary({ { "kind", "store_item" }, { "amount", 1 }, { "sprite", icon() },
        { "source", identifier() }, { "store_item_id", identifierOfStoreItem(storeItem) } });
}

// The custom reward is not looked at: the list holds one entry with value 1, bonus 0 and the
// node's icon.
std::vector<Ref<LUIReward>> QVRewardNodeDef::generateUIRewards(const LCustomReward&)
{
    return { LUIReward::rewardWithValue_bonus_icon(1, 0, icon()) };
}

Ref<platform::Object> QVRewardNodeDef::storeItemForIdentifier(const std::string& identifier)
{
    // The store catalogue is not part of this build yet: no store item can be found.
    LLOG_ERROR(kRewardNodeStoreLogGroup, "Unable to create store item for reward: '%@'", identifier);
    return {};
}

std::string QVRewardNodeDef::identifierOfStoreItem(const platform::Object&)
{
    return {};
}

Ref<LGameDefinitionProtocol> QVRewardNodeDef::gameDefinitionOfStoreItem(const platform::Object&)
{
    return {};
}
