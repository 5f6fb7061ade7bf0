#pragma once

// The test rules in force, in the order they were added. Each request takes
// the first rule that matches it; a rule with a count is used up after that
// many requests.

#include "gameserver/FaultRule.h"

#include <mutex>
#include <vector>

namespace gameserver {

class FaultRuleBook {
public:
    uint64_t add(FaultRule rule);
    void clear();
    std::optional<RuleAction> take(std::string_view routeName);
    platform::Value description() const;

private:
    mutable std::mutex m_lock;
    std::vector<FaultRule> m_rules;
    uint64_t m_nextIdentifier = 1;
};

} // namespace gameserver
