#include "platform/net/HttpTransferSettings.h"

#include "platform/foundation/Settings.h"

namespace platform {

double HttpTransferSettings::connectTimeout()
{
    return Settings::duration("QUILLVALE_CONNECT_TIMEOUT", kDefaultConnectTimeout);
}

double HttpTransferSettings::stallTimeout()
{
    return Settings::duration("QUILLVALE_STALL_TIMEOUT", kDefaultStallTimeout);
}

std::string HttpTransferSettings::caFile()
{
    return Settings::string("QUILLVALE_CA_FILE");
}

std::string HttpTransferSettings::noProxy()
{
    std::string list = Settings::string("no_proxy", Settings::string("NO_PROXY"));
    if (list == "*")
        return list;
    if (!list.empty())
        list += ",";
    return list + "localhost,127.0.0.1,::1";
}

} // namespace platform
