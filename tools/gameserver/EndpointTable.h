#pragma once

// The server's paths and their endpoints, looked up by route name.

#include "gameserver/GameEndpoint.h"

#include <map>
#include <string>
#include <string_view>

namespace gameserver {

class EndpointTable {
public:
    void add(std::string routeName, Ref<GameEndpoint> endpoint);
    GameEndpoint* find(std::string_view routeName) const;

private:
    std::map<std::string, Ref<GameEndpoint>, std::less<>> m_endpoints;
};

} // namespace gameserver
