/*
 * Turns the body of a failing reply into a fault whose code is the index of its name in one table.
 * The constructor does all the parsing and leaves the initial values, code 0 and no texts, where
 * the JSON gives nothing usable. The table serves both codeForName() and nameForCode(), so its
 * order must stay that of LNetworkFaultCode.
 */
#include "base/network/LNetworkFault.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Value.h"

#include <string_view>

namespace {

// In code order: the index of a name is its code.
constexpr const char* kFaultNames[LNetworkFault::kFaultCodeCount] = {
    "UNKNOWN_ERROR",
    "VALIDATION_ERROR",
    "NO_SESSION",
    "END_SESSION",
    "SERVER_MAINTENANCE",
    "UPGRADE_REQUIRED",
    "UNKNOWN_USER",
};

std::optional<std::string> textOf(const platform::Value& fault, std::string_view key)
{
    const platform::Value& value = fault[key];
    // A number under the key gives nullopt, which keeps it apart from an empty string.
    if (!value.isString())
        return std::nullopt;
    return value.stringValue();
}

} // namespace

Ref<LNetworkFault> LNetworkFault::faultFromJSONData(std::span<const uint8_t> bytes)
{
    return makeRef<LNetworkFault>(bytes);
}

LNetworkFault::LNetworkFault(std::span<const uint8_t> bytes)
{
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    platform::Expected<platform::Value> parsed = platform::parseJSON(text);
    // Error pages from proxies, empty bodies, arrays: a fault of code 0 with empty fields.
    if (!parsed || !parsed->isDictionary())
        return;
    const platform::Value& fault = *parsed;
    if (const platform::Value& name = fault["errorCode"]; name.isString())
        m_errorCode = codeForName(name.stringValue());
    m_message = textOf(fault, "message");
    m_details = textOf(fault, "details");
    m_URL = textOf(fault, "url");
    // An empty "url" counts as none, so a URL that is present has text; message and details keep
    // their empty strings.
    if (m_URL && m_URL->empty())
        m_URL.reset();
}

int32_t LNetworkFault::codeForName(std::string_view name)
{
    // "NO_SESSION" matches at index 2 and returns 2; "no_session" matches nothing and gives 0.
    for (int32_t code = 0; code < kFaultCodeCount; ++code) {
        if (name == kFaultNames[code])
            return code;
    }
    return LNetworkFaultUnknownError;
}

const char* LNetworkFault::nameForCode(int32_t code)
{
    if (code < 0 || code >= kFaultCodeCount)
        return kFaultNames[LNetworkFaultUnknownError];
    return kFaultNames[code];
}

std::string LNetworkFault::description() const
{
    return platform::stringWithFormat(
        "%@: %@ (%@)", nameForCode(m_errorCode), m_message.value_or("(null)"), m_details.value_or("(null)"));
}
