/*
 * Reflects a parsed request back to its caller, with signing optional and no session needed; a
 * header name that occurs twice is set twice under one key.
 */
#include "gameserver/endpoints/EchoEndpoint.h"

namespace gameserver {

EchoEndpoint::EchoEndpoint()
    : GameEndpoint({ .signing = Traits::Signing::Either, .needsSession = false })
{
}

ServerReply EchoEndpoint::handle(const GameRequest& request)
{
    platform::Value headers = platform::Value::dictionary();
    for (const auto& [name, value] : *request.headers)
        headers.set(name, value);
    return ServerReply::json(platform::Value::dictionary({
        { "echo", request.body },
        { "signed", request.signedForm },
        { "headers", headers },
    }));
}

} // namespace gameserver
