#pragma once

// The price of hurrying a task by the time that remains ("SpeedBoostDef"): time
// bands in order, each priced by a store item. Entries of 10, 50 and 100 seconds:
// up to 9 s the first, 10-59 the second, 60 and beyond the third.

#include "game/model/definitions/LGameDefinition.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class LSpeedBoostDef : public LGameDefinition {
    QV_DECLARE_DEFINITION(LSpeedBoostDef, "SpeedBoostDef")
public:
    // (seconds, store item identifier) pairs in the record's order, built on first call.
    using Entry = std::pair<uint32_t, std::string>;
    const std::vector<Entry>& entries() const;
    size_t entryCount() const { return entries().size(); }
    // The store item identifier that prices hurrying this many seconds (truncated);
    // none without entries. The store object itself is the store's lookup of it.
    std::optional<std::string> storeItemIdForDuration(double seconds) const;

private:
    mutable std::vector<Entry> m_entries;
};
