/*
 * Builds a custom reward and finds the delegate that answers for it, which is its own node seen
 * through another interface.
 */
#include "game/store/rewards/LCustomReward.h"

#include "game/store/rewards/LRewardNodeDef.h"
#include "platform/foundation/Format.h"

Ref<LCustomReward> LCustomReward::customRewardWithType_properties_delegate(
    std::string type, platform::Value properties, Ref<LRewardNodeDef> node)
{
    Ref<LCustomReward> reward = makeRef<LCustomReward>();
    reward->m_type = std::move(type);
    // Anything but a dictionary leaves the empty default in place, so properties() can be read by
    // key.
    if (properties.isDictionary())
        reward->m_properties = std::move(properties);
    reward->m_node = std::move(node);
    return reward;
}

LCustomRewardDelegate* LCustomReward::delegate() const
{
    // Gives null both without a node and for a node that does not implement the delegate, so
    // callers must test the result.
    return dynamic_cast<LCustomRewardDelegate*>(m_node.get());
}

std::string LCustomReward::description() const
{
    return platform::stringWithFormat("<LCustomReward %@ %@>", m_type, m_properties);
}
