#pragma once

// The game items of the check-in store items: a pack of check-ins (store category
// "checkin": "identifier", "amount_awarded") and the boosted check-in's reward holder
// ("check_in_boost": "reward", a reward definition's identifier).

#include "game/model/definitions/LGameDefinitionProxy.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <functional>
#include <string>

class QVCheckInDef : public platform::Object {
    QV_DECLARE_CLASS(QVCheckInDef)
public:
    static constexpr const char* kIconName = "Store_CheckInIcon.png";

    const std::string& identifier() const { return m_identifier; }
    void setIdentifier(std::string identifier) { m_identifier = std::move(identifier); }
    int32_t amountAwarded() const { return m_amountToAward; }
    void setAmountAwarded(int32_t amount) { m_amountToAward = amount; }
    int32_t amountToAward() const { return m_amountToAward; }

    // "store.checkInItemTitle" with the amount filled in.
    std::string storeDisplayName() const;
    Ref<platform::Image> storeDisplayIcon() const;
    void fetchStoreDisplayIcon(const std::function<void(Ref<platform::Image>)>& callback) const
    {
        callback(storeDisplayIcon());
    }

private:
    std::string m_identifier;
    int32_t m_amountToAward = 0;
};

class QVCheckInRewardDef : public platform::Object {
    QV_DECLARE_CLASS(QVCheckInRewardDef)
public:
    const std::string& reward() const { return m_rewardId; }
    void setReward(std::string rewardId);
    // The lazy reference to the reward ("LRewardDef"); none when the record names none.
    const Ref<LGameDefinitionProxy>& rewardDef() const { return m_rewardDef; }

private:
    std::string m_rewardId;
    Ref<LGameDefinitionProxy> m_rewardDef;
};
