/*
 * Creates a display line for a reward and formats its amount as text.
 */
#include "game/store/rewards/LUIReward.h"

#include "platform/foundation/Format.h"

Ref<LUIReward> LUIReward::rewardWithValue_bonus_icon(uint32_t value, uint32_t bonusValue, std::string icon)
{
    Ref<LUIReward> line = makeRef<LUIReward>();
    line->m_value = value;
    line->m_bonusValue = bonusValue;
    line->m_icon = std::move(icon);
    return line;
}

// The value already includes the bonus, so value 120 with bonus 20 prints "100 (+20)". The
// subtraction is unsigned, so the bonus must not exceed the value.
std::string LUIReward::text() const
{
    // Amounts are unsigned 32-bit: printed as such, never as negative numbers.
    if (m_bonusValue != 0)
        return platform::stringWithFormat("%u (+%u)", m_value - m_bonusValue, m_bonusValue);
    return platform::stringWithFormat("%u", m_value);
}

std::string LUIReward::description() const
{
    return platform::stringWithFormat("<LUIReward %@ %@>", text(), m_icon);
}
