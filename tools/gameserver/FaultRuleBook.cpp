/*
 * Keeps the rules in a vector behind one mutex, so that finding a match, counting it down and
 * removing it happen as one step.
 */
#include "gameserver/FaultRuleBook.h"

namespace gameserver {

uint64_t FaultRuleBook::add(FaultRule rule)
{
    std::lock_guard lock(m_lock);
    rule.identifier = m_nextIdentifier++;
    m_rules.push_back(std::move(rule));
    return m_rules.back().identifier;
}

// The identifier counter is not reset, so a cleared rule's number is not given out again.
void FaultRuleBook::clear()
{
    std::lock_guard lock(m_lock);
    m_rules.clear();
}

std::optional<RuleAction> FaultRuleBook::take(std::string_view routeName)
{
    std::lock_guard lock(m_lock);
    for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
        if (!it->matches(routeName))
            continue;
        // Copied first, because the erase below destroys the rule.
        RuleAction action = it->action;
        // Always rules hold 0, and testing the flag first keeps that unsigned count from wrapping.
        if (!it->always && --it->remaining == 0)
            m_rules.erase(it);
        return action;
    }
    return std::nullopt;
}

platform::Value FaultRuleBook::description() const
{
    std::lock_guard lock(m_lock);
    platform::Value rules = platform::Value::array();
    for (const FaultRule& rule : m_rules)
        rules.append(rule.description());
    return rules;
}

} // namespace gameserver
