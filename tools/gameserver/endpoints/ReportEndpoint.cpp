/*
 * Stores the raw body of a posted report with the server's time and the sender's peer, then
 * answers an empty 200, or a fault when the store fails.
 */
#include "gameserver/endpoints/ReportEndpoint.h"

#include "gameserver/ServerFlags.h"
#include "gameserver/ServerLog.h"
#include "gameserver/ServerStore.h"

namespace gameserver {

// The body stays raw text, neither enveloped nor parsed as JSON; one over 1 MiB is answered with
// 413.
ReportEndpoint::ReportEndpoint(ServerStore& store, const ServerFlags& flags)
    : GameEndpoint(
        { .gameEnvelope = false, .jsonObjectBody = false, .maxBodyBytes = kMaxReportBytes, .oversizeStatus = 413 })
    , m_store(&store)
    , m_flags(flags)
{
}

ServerReply ReportEndpoint::handle(const GameRequest& request)
{
    platform::Expected<void> stored = m_store->addReport(m_flags.serverTime(), request.peer, request.rawBody);
    if (!stored) {
        ServerLog::shared().error("report not stored: %@", stored.error().localizedDescription());
        return ServerReply::fault(ServerFault::unknownError("the report could not be stored"));
    }
    // Senders ignore the reply; an empty 200 ends their request at once.
    return ServerReply::empty(200);
}

} // namespace gameserver
