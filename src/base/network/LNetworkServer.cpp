/*
 * Implements a fixed pair of server name and base URL; both members are const, so a changed
 * address needs a new object.
 */
#include "base/network/LNetworkServer.h"

#include "platform/foundation/Format.h"

Ref<LNetworkServer> LNetworkServer::serverWithName_andBaseURL(std::string name, std::string baseURL)
{
    return makeRef<LNetworkServer>(std::move(name), std::move(baseURL));
}

LNetworkServer::LNetworkServer(std::string name, std::string baseURL)
    : m_name(std::move(name))
    , m_baseURL(std::move(baseURL))
{
}

std::string LNetworkServer::description() const
{
    return platform::stringWithFormat("%@ (%@)", m_name, m_baseURL);
}
