#include "game/model/definitions/LSpeedBoostDef.h"

#include <cmath>

QV_DEFINE_DEFINITION(LSpeedBoostDef, LGameDefinition)

const std::vector<LSpeedBoostDef::Entry>& LSpeedBoostDef::entries() const
{
    if (m_entries.empty()) {
        for (const platform::Value& entry : property("entries").arrayItems())
            m_entries.emplace_back(entry["seconds"].unsignedIntValue(), entry["store_item_id"].stringValue());
    }
    return m_entries;
}

std::optional<std::string> LSpeedBoostDef::storeItemIdForDuration(double seconds) const
{
    const std::vector<Entry>& bands = entries();
    if (bands.empty())
        return std::nullopt;
    // Truncated to whole seconds; negative and NaN durations count as 0, while an
    // endless one (+infinity) outlasts every band and takes the last.
    uint64_t remainder = seconds > 0 ? static_cast<uint64_t>(std::min(seconds, 1e18)) : 0;
    for (const Entry& band : bands) {
        if (remainder < band.first)
            return band.second;
        remainder -= band.first;
    }
    return bands.back().second;
}
