#pragma once

// A reward part added by a reward node (a store item, in this game): the node type
// that made it, its properties and the node, which draws its display line and loot.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <string>
#include <vector>

class LCustomReward;
class LRewardNodeDef;
class LUIReward;

// What a node that adds custom rewards answers for them.
class LCustomRewardDelegate {
public:
    virtual ~LCustomRewardDelegate() = default;
    virtual std::vector<Ref<LUIReward>> generateUIRewards(const LCustomReward& customReward) = 0;
    // The loot of the custom reward, in the plain form LReward::getIsoLootObjects gives.
    virtual platform::Value generateLoot(const LCustomReward& customReward) = 0;
};

class LCustomReward : public platform::Object {
public:
    static Ref<LCustomReward> customRewardWithType_properties_delegate(
        std::string type, platform::Value properties, Ref<LRewardNodeDef> node);

    const std::string& type() const { return m_type; }
    const platform::Value& properties() const { return m_properties; }
    // The node, held so that a reward kept across a reload of the definitions still
    // draws its loot; none as a delegate when the node adds no custom rewards.
    const Ref<LRewardNodeDef>& node() const { return m_node; }
    LCustomRewardDelegate* delegate() const;
    std::string description() const override;

private:
    std::string m_type;
    platform::Value m_properties = platform::Value::dictionary();
    Ref<LRewardNodeDef> m_node;
};
