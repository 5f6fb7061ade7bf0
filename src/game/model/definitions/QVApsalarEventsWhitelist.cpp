/*
 * Turns the record's "event" array into a map keyed "category.action" and answers lookups against
 * it. The two-part calls join their arguments with a dot and hand over to the single-name calls,
 * so both forms reach the same entries.
 */
#include "game/model/definitions/QVApsalarEventsWhitelist.h"

QV_DEFINE_DEFINITION(QVApsalarEventsWhitelist, QVGameDef)

Ref<QVApsalarEventsWhitelist> QVApsalarEventsWhitelist::getInstance()
{
    return LGameDefinition::definitionOf<QVApsalarEventsWhitelist>(kIdentifier);
}

bool QVApsalarEventsWhitelist::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    // Emptied first so that building the object again does not keep names from an earlier record.
    m_whitelist.clear();
    // A later entry for the same name replaces an earlier one; entries without both texts name nothing.
    for (const platform::Value& entry : record["event"].arrayItems()) {
        const platform::Value& category = entry["category"];
        const platform::Value& action = entry["action"];
        if (category.isString() && action.isString())
            m_whitelist[category.stringValue() + "." + action.stringValue()] = entry;
    }
    return true;
}

const platform::Value& QVApsalarEventsWhitelist::getEvent_action(
    const std::string& category, const std::string& action) const
{
    return getEvent(category + "." + action);
}

const platform::Value& QVApsalarEventsWhitelist::getEvent(const std::string& eventName) const
{
    // A miss returns this by reference, so it has to outlive the call; a plain local would leave
    // the caller with a dangling reference.
    static const platform::Value none {};
    auto found = m_whitelist.find(eventName);
    return found == m_whitelist.end() ? none : found->second;
}

bool QVApsalarEventsWhitelist::containsEvent_action(const std::string& category, const std::string& action) const
{
    return containsEvent(category + "." + action);
}

bool QVApsalarEventsWhitelist::containsEvent(const std::string& eventName) const
{
    return m_whitelist.contains(eventName);
}
