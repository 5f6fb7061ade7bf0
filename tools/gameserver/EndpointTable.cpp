/*
 * Keeps one endpoint per route name: adding a null endpoint or a repeated name trips an assertion,
 * and looking up an unknown name gives null.
 */
#include "gameserver/EndpointTable.h"

#include "platform/foundation/Assert.h"

namespace gameserver {

void EndpointTable::add(std::string routeName, Ref<GameEndpoint> endpoint)
{
    QV_ASSERT(endpoint, "an endpoint for %@", routeName);
    QV_ASSERT(!m_endpoints.contains(routeName), "two endpoints for %@", routeName);
    m_endpoints.emplace(std::move(routeName), std::move(endpoint));
}

GameEndpoint* EndpointTable::find(std::string_view routeName) const
{
    auto it = m_endpoints.find(routeName);
    // The pointer is borrowed; the table keeps its own reference.
    return it == m_endpoints.end() ? nullptr : it->second.get();
}

} // namespace gameserver
