#include "platform/net/HttpTransferSettings.h"

#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

double secondsSetting(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value) || value <= 0)
        return fallback;
    return value;
}

} // namespace

double HttpTransferSettings::connectTimeout()
{
    return secondsSetting("QUILLVALE_CONNECT_TIMEOUT", kDefaultConnectTimeout);
}

double HttpTransferSettings::stallTimeout()
{
    return secondsSetting("QUILLVALE_STALL_TIMEOUT", kDefaultStallTimeout);
}

std::string HttpTransferSettings::caFile()
{
    const char* text = std::getenv("QUILLVALE_CA_FILE");
    return text ? std::string(text) : std::string();
}

std::string HttpTransferSettings::noProxy()
{
    const char* text = std::getenv("no_proxy");
    if (!text || !*text)
        text = std::getenv("NO_PROXY");
    std::string list = text ? text : "";
    if (list == "*")
        return list;
    if (!list.empty())
        list += ",";
    return list + "localhost,127.0.0.1,::1";
}

} // namespace platform
