#pragma once

// The rewards behind the model's reward seam: reward definitions generate LRewards,
// which pay, show their loot and are saved with the dreams that hold them.
//
//   QVStoreRewardServices::registerServices();   // at start-up, before the definitions load

#include "game/model/events/QVRewardServices.h"

class QVStoreRewardServices : public QVRewardServices {
public:
    // Files the reward node classes and the reward definition classes with the
    // definitions registry, and registers the seam.
    static void registerServices();
    static void registerDefinitionClasses();

    bool isValidRewardDef(const Ref<platform::Object>& rewardDef) override;
    Ref<platform::Object> generateNewReward(platform::Object& rewardDef, const platform::Value& context) override;
    void addReward(
        platform::Object& rewardDef, platform::Object& reward, const platform::Value& context, bool bonus) override;
    platform::Value grantImmediateReward(platform::Object& reward) override;
    int64_t hardCurrency(platform::Object& reward) override;
    int64_t softCurrency(platform::Object& reward) override;
    std::optional<int64_t> firstDisplayLineValue(platform::Object& reward) override;
    platform::Value isoLootObjects(platform::Object& reward) override;
    platform::Value archiveReward(platform::Object& reward) override;
    Ref<platform::Object> restoreReward(const platform::Value& archive) override;
    Ref<LGameDefinitionProtocol> gameDefinitionOfStoreObject(platform::Object& storeObject) override;
};
