#pragma once

// One display line of a reward: an amount, the bonus part of it, and an icon.

#include "platform/foundation/Object.h"

#include <cstdint>
#include <string>

class LUIReward : public platform::Object {
public:
    static Ref<LUIReward> rewardWithValue_bonus_icon(uint32_t value, uint32_t bonusValue, std::string icon);

    uint32_t value() const { return m_value; }
    uint32_t bonusValue() const { return m_bonusValue; }
    const std::string& icon() const { return m_icon; }
    // "%d (+%d)" (value without the bonus, bonus) when there is a bonus, else "%d".
    std::string text() const;
    std::string description() const override;

private:
    uint32_t m_value = 0;
    uint32_t m_bonusValue = 0;
    std::string m_icon;
};
