#pragma once

// A test rule: which requests it applies to, and what it does to them (reply
// with a fault or a fixed body, or deliver the reply in a damaged way). Rules
// arrive as JSON through test control:
//   {"match": {"path": "data/set", "count": 1}, "action": {"fault": {...}}}

#include "gameserver/ServerReply.h"

#include "platform/foundation/Error.h"

#include <cstdint>
#include <optional>
#include <string>

namespace gameserver {

struct RuleAction {
    // Replacements: the reply is made here and no endpoint runs.
    std::optional<ServerFault> fault;
    std::optional<int> status;
    std::optional<std::string> body;
    std::string contentType = "application/json";
    // Changes merged into a login answer ("user/login" only); the endpoint still runs.
    std::optional<platform::Value> loginOverride;
    // Every message record of the reply sent twice ("messaging/retrieve" only); the
    // endpoint still runs.
    bool duplicateRecords = false;
    // Wrapping: applies to whatever reply the request gets.
    ReplyDelivery delivery;

    bool replacesReply() const { return fault || status || body; }
    ServerReply replacementReply() const;
};

struct FaultRule {
    uint64_t identifier = 0;
    // The route name without a leading "/" or ".signed" ("data/set",
    // "res/manifest.json"); "*" matches every request.
    std::string path;
    // How many more matching requests it applies to; 0 means always.
    uint64_t remaining = 1;
    bool always = false;
    RuleAction action;

    static platform::Expected<FaultRule> fromJSON(const platform::Value& rule);
    bool matches(std::string_view routeName) const;
    platform::Value description() const;
};

// Route names as rules write them: no leading "/", no ".signed".
std::string ruleNameForPath(std::string_view path);

} // namespace gameserver
