#pragma once

// One server path ("util/checkTime", "util/report", ...): what the request
// pipeline must check before it runs, and the handler itself.

#include "gameserver/HttpConnection.h"
#include "gameserver/ServerReply.h"

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gameserver {

// A request that passed the pipeline's checks, as an endpoint sees it.
struct GameRequest {
    std::string routeName; // "util/checkTime", without ".signed"
    bool signedForm = false; // sent to the ".signed" path
    const HeaderList* headers = nullptr;
    std::string_view rawBody; // the bytes as received (after inflating); valid while handled
    platform::Value body; // the JSON object, for endpoints that take one
    std::optional<std::string> sessionKey;
    std::string peer; // "address:port"
    int64_t userId = 0; // the session's user, for signed paths
    // A test rule's changes to a login answer ({"login": {...}}), when one applies.
    std::optional<platform::Value> loginOverride;
    // A test rule's {"duplicate": true}: the inbox reply repeats each record.
    bool duplicateRecords = false;

    std::optional<std::string> header(std::string_view name) const { return headerValue(*headers, name); }
};

class GameEndpoint : public platform::Object {
public:
    struct Traits {
        // Game requests carry the application headers and pass the maintenance,
        // release and signing checks; plain ones (reports, analytics) pass none.
        bool gameEnvelope = true;
        enum class Signing { Unsigned, Signed, Either } signing = Signing::Unsigned;
        // A signed request acts for the user of its session ("NO_SESSION" without one);
        // only test control's own paths act for nobody.
        bool needsSession = true;
        bool jsonObjectBody = true; // else any text
        size_t maxBodyBytes = size_t(16) * 1024 * 1024;
        int oversizeStatus = 400; // with a "VALIDATION_ERROR" body
    };

    explicit GameEndpoint(Traits traits)
        : m_traits(traits)
    {
    }
    const Traits& traits() const { return m_traits; }

    virtual ServerReply handle(const GameRequest& request) = 0;

private:
    Traits m_traits;
};

} // namespace gameserver
