/*
 * Turns an Error into short or full text and builds the named exception. The full text quotes the
 * short one and adds the user info only when that dictionary has entries.
 */
#include "platform/foundation/Error.h"

namespace platform {

std::string Error::localizedDescription() const
{
    const Value& text = userInfo.get("NSLocalizedDescription");
    if (text.isString())
        return text.stringValue();
    return stringWithFormat("%@ error %lld", domain, static_cast<long long>(code));
}

std::string Error::description() const
{
    std::string result = stringWithFormat(
        "Error Domain=%@ Code=%lld \"%@\"", domain, static_cast<long long>(code), localizedDescription());
    if (userInfo.isDictionary() && !userInfo.empty())
        result += " UserInfo=" + userInfo.description();
    return result;
}

std::string describeForFormat(const Error& error)
{
    return error.description();
}

// The base class is built first, while both strings are still whole; the members then take them
// over.
NamedException::NamedException(std::string name, std::string reason, Value userInfo)
    : std::runtime_error(name + ": " + reason)
    , m_name(std::move(name))
    , m_reason(std::move(reason))
    , m_userInfo(std::move(userInfo))
{
}

} // namespace platform
