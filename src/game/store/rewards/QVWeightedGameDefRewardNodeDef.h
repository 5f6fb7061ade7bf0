#pragma once

// A reward node that draws a definition from a drop table ("game_def_type" by
// "game_def_weight_type") and grants the store item of the same identifier.

#include "game/store/rewards/QVRewardNodeDef.h"

class QVWeightedGameDefRewardNodeDef : public QVRewardNodeDef {
public:
    static const std::string& staticNodeType()
    {
        static const std::string type = "QVWeightedGameDefRewardNodeDef";
        return type;
    }
    std::string nodeType() const override { return staticNodeType(); }

    std::string gameDefType() const { return properties()["game_def_type"].stringValue(); }
    std::string gameDefWeight() const { return properties()["game_def_weight_type"].stringValue(); }

    void applyReward_withContext(LReward& reward, const platform::Value& context) override;
    platform::Value generateLoot(const LCustomReward& customReward) override;
    Ref<LCustomReward> restoreCustomReward(const std::string& type, const platform::Value& properties) override;

private:
    Ref<LCustomReward> customRewardForStoreItem(const std::string& identifier);
};
