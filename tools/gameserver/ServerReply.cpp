/*
 * Builds replies from a JSON value, a fault or a bare status; a fault goes through json(), so it
 * gets the same content type.
 */
#include "gameserver/ServerReply.h"

namespace gameserver {

ServerReply ServerReply::json(const platform::Value& value, int status)
{
    ServerReply reply;
    reply.status = status;
    reply.body = platform::toJSON(value);
    return reply;
}

ServerReply ServerReply::fault(const ServerFault& fault)
{
    return json(fault.body(), fault.status);
}

ServerReply ServerReply::empty(int status)
{
    ServerReply reply;
    reply.status = status;
    return reply;
}

} // namespace gameserver
