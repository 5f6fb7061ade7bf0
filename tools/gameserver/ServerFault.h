#pragma once

// A fault reply of the game server: an error code name, the HTTP status that
// carries it, and the texts of the JSON fault body.

#include "platform/foundation/Value.h"

#include <string>
#include <string_view>

namespace gameserver {

struct ServerFault {
    std::string errorCode; // "VALIDATION_ERROR", ...; any text a test rule asks for
    int status = 500;
    std::string message;
    std::string details;
    std::string url;

    // The fault with its usual status (an unknown name gets 500).
    static ServerFault named(std::string_view errorCode, std::string message = {}, std::string details = {});
    static ServerFault unknownError(std::string message) { return named("UNKNOWN_ERROR", std::move(message)); }
    static ServerFault validationError(std::string message) { return named("VALIDATION_ERROR", std::move(message)); }

    // The status the server uses for a code name: 400 for "VALIDATION_ERROR", ... 500 otherwise.
    static int statusForErrorCode(std::string_view errorCode);

    // {"errorCode", "message", "details", "url"}
    platform::Value body() const;
};

} // namespace gameserver
