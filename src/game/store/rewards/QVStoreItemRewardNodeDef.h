#pragma once

// A reward node that grants one store item ("store_item_id"), unless it grants a
// unique definition the player already has.

#include "game/store/rewards/QVRewardNodeDef.h"

class QVStoreItemRewardNodeDef : public QVRewardNodeDef {
public:
    static const std::string& staticNodeType()
    {
        static const std::string type = "QVStoreItemRewardNodeDef";
        return type;
    }
    std::string nodeType() const override { return staticNodeType(); }

    std::string storeItemIdentifier() const { return properties()["store_item_id"].stringValue(); }
    bool shouldGiveReward() const;

    void applyReward_withContext(LReward& reward, const platform::Value& context) override;
    platform::Value generateLoot(const LCustomReward& customReward) override;
    Ref<LCustomReward> restoreCustomReward(const std::string& type, const platform::Value& properties) override;
};
