#pragma once

// The game's reward nodes: both grant a store item, shown as one line of value 1
// with the node's "icon" and dropped as one store-item loot piece carrying the
// record's "identifier" as its analytics source.

#include "game/model/definitions/LGameDefinitionProtocol.h"
#include "game/store/rewards/LCustomReward.h"
#include "game/store/rewards/LRewardNodeDef.h"

#include <string>

class QVRewardNodeDef : public LRewardNodeDef, public LCustomRewardDelegate {
public:
    // Files the weighted node, then the store-item node.
    static void registerRewardNodeClasses();

    std::string icon() const { return properties()["icon"].stringValue(); }
    std::string identifier() const { return properties()["identifier"].stringValue(); }

    // A store-item loot piece (see LReward) of that store item.
    platform::Value generateStoreItemIsoObject(const platform::Object& storeItem) const;
    std::vector<Ref<LUIReward>> generateUIRewards(const LCustomReward& customReward) override;

    // The catalogue's store item of that identifier, or none (logged as
    // "Unable to create store item for reward").
    static Ref<platform::Object> storeItemForIdentifier(const std::string& identifier);
    static std::string identifierOfStoreItem(const platform::Object& storeItem);
    // The game definition a store item grants, or none.
    static Ref<LGameDefinitionProtocol> gameDefinitionOfStoreItem(const platform::Object& storeItem);
};
