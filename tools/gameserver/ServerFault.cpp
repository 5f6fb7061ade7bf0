/*
 * Builds the faults sent to clients: an error code picks the HTTP status from one table, and body
 * gives the fields for the reply.
 */
#include "gameserver/ServerFault.h"

#include <array>
#include <utility>

namespace gameserver {

namespace {

struct FaultStatus {
    std::string_view errorCode;
    int status;
};

// The array size must grow with each new row.
constexpr std::array<FaultStatus, 7> kFaultStatuses { {
    { "UNKNOWN_ERROR", 500 },
    { "VALIDATION_ERROR", 400 },
    { "NO_SESSION", 401 },
    { "END_SESSION", 409 },
    { "SERVER_MAINTENANCE", 503 },
    { "UPGRADE_REQUIRED", 426 },
    { "UNKNOWN_USER", 404 },
} };

} // namespace

int ServerFault::statusForErrorCode(std::string_view errorCode)
{
    for (const FaultStatus& entry : kFaultStatuses) {
        if (entry.errorCode == errorCode)
            return entry.status;
    }
    // A code without a row counts as a server error.
    return 500;
}

ServerFault ServerFault::named(std::string_view errorCode, std::string message, std::string details)
{
    ServerFault fault;
    fault.errorCode = std::string(errorCode);
    fault.status = statusForErrorCode(errorCode);
    fault.message = std::move(message);
    fault.details = std::move(details);
    return fault;
}

// The status is not among these fields; url is there even for faults that set none.
platform::Value ServerFault::body() const
{
    return platform::Value::dictionary({
        { "errorCode", errorCode },
        { "message", message },
        { "details", details },
        { "url", url },
    });
}

} // namespace gameserver
