#include "gameserver/endpoints/CheckTimeEndpoint.h"

#include "gameserver/ServerFlags.h"

namespace gameserver {

CheckTimeEndpoint::CheckTimeEndpoint(const ServerFlags& flags)
    : GameEndpoint({ .signing = Traits::Signing::Signed })
    , m_flags(flags)
{
}

ServerReply CheckTimeEndpoint::handle(const GameRequest&)
{
    // Whole seconds as an integer: both of the client's readings accept it.
    return ServerReply::json(platform::Value::dictionary({ { "serverTime", m_flags.serverTime() } }));
}

} // namespace gameserver
