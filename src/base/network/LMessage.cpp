/*
 * Wraps one received record and reads its fields from the stored dictionary at each call, so
 * nothing but the parsed body is cached.
 */
#include "base/network/LMessage.h"

#include "base/network/LNetworkRequests.h"
#include "platform/foundation/LogGroups.h"

#include "base/core/LLogMacro.h"

namespace {

} // namespace

void LMessage::initWithDict(const platform::Value& record)
{
    // Must come before the first bodyDictionary() call, whose cached result is not cleared here.
    m_properties = record;
}

int64_t LMessage::messageID() const
{
    return m_properties["id"].longLongValue();
}

int64_t LMessage::fromUserID() const
{
    return m_properties["fromUserId"].longLongValue();
}

int64_t LMessage::toUserID() const
{
    return m_properties["toUserId"].longLongValue();
}

std::string LMessage::messageType() const
{
    const platform::Value& type = m_properties["messageType"];
    // A missing or non-string type reads as an empty string.
    return type.isString() ? type.stringValue() : std::string();
}

std::string LMessage::body() const
{
    const platform::Value& body = m_properties["body"];
    return body.isString() ? body.stringValue() : std::string();
}

const platform::Value& LMessage::bodyDictionary()
{
    // The cache is filled on failure too, so a malformed body is parsed and logged only once.
    if (m_bodyDictionary)
        return *m_bodyDictionary;
    std::string text = body();
    platform::Expected<platform::Value> parsed = platform::parseJSON(text);
    if (!parsed) {
        LLOG_ERROR(LogGroup::LMessageCenter, "Error parsing message body:\n  %@\n  %@", text, parsed.error());
        m_bodyDictionary = platform::Value::dictionary();
    } else if (!parsed->isDictionary()) {
        // Valid JSON that is not a dictionary, such as [1,2], also becomes an empty dictionary,
        // but without a log line.
        m_bodyDictionary = platform::Value::dictionary();
    } else {
        m_bodyDictionary = std::move(*parsed);
    }
    return *m_bodyDictionary;
}

std::string LMessage::description() const
{
    return platform::stringWithFormat("<Message %lld type %@ from %lld>", static_cast<long long>(messageID()),
        messageType(), static_cast<long long>(fromUserID()));
}
