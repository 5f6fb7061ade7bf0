/*
 * Turns a test rule from JSON into a FaultRule and builds the reply for rules that replace one.
 * FaultRule::fromJSON checks the match part, then hands each action entry to parseEntry, which
 * fills a shared RuleAction and its ReplyDelivery, directly or through a helper for the larger
 * forms. The first entry refused ends the parse with an error, and the half-filled rule is
 * dropped. Rule paths are normalised by ruleNameForPath, so matches() can compare plain text.
 */
#include "gameserver/FaultRule.h"

#include <cmath>

namespace gameserver {

namespace {

constexpr std::string_view kRuleSignedSuffix = ".signed";

platform::Error ruleError(std::string message)
{
    return platform::Error(
        "GameServerTestControl", 1, platform::Value::dictionary({ { "NSLocalizedDescription", std::move(message) } }));
}

// Booleans are turned away explicitly, so true does not pass as 1 second. NaN fails the >= 0
// comparison; infinity would pass it and needs the isfinite test.
bool isNonNegativeNumber(const platform::Value& value)
{
    return value.isNumber() && !value.isBool() && value.doubleValue() >= 0 && std::isfinite(value.doubleValue());
}

// Starts from the fault that the error code names and overrides its status only when the rule
// gives one. Message, details and url are assigned in either case, so whatever named() put there
// does not remain.
platform::Expected<void> parseFault(const platform::Value& value, RuleAction& action)
{
    if (!value.isDictionary() || !value["errorCode"].isString())
        return ruleError("\"fault\" needs an \"errorCode\" text");
    ServerFault fault = ServerFault::named(value["errorCode"].stringValue());
    if (const platform::Value* status = value.find("status")) {
        // The range is checked on the 64-bit value before it is narrowed to int. Otherwise
        // 4294967496, which is 2^32 + 200, could pass as 200.
        if (!status->isInteger() || status->longLongValue() < 100 || status->longLongValue() > 599)
            return ruleError("\"fault.status\" must be an HTTP status");
        fault.status = status->intValue();
    }
    fault.message = value["message"].stringValue();
    fault.details = value["details"].stringValue();
    fault.url = value["url"].stringValue();
    action.fault = std::move(fault);
    return {};
}

platform::Expected<void> parseStall(const platform::Value& value, ReplyDelivery& delivery)
{
    if (!value.isDictionary() || !isNonNegativeNumber(value["seconds"]))
        return ruleError("\"stall\" needs {\"seconds\": n, \"when\": \"before-headers\" | \"mid-body\"}");
    const std::string& when = value["when"].stringValue();
    // An empty "when" selects the stall before the headers; other texts must match exactly,
    // including case.
    if (when.empty() || when == "before-headers")
        delivery.stall = ReplyDelivery::Stall::BeforeHeaders;
    else if (when == "mid-body")
        delivery.stall = ReplyDelivery::Stall::MidBody;
    else
        return ruleError("unknown \"stall.when\": " + when);
    delivery.stallSeconds = value["seconds"].doubleValue();
    return {};
}

platform::Expected<void> parseSignature(const platform::Value& value, ReplyDelivery& delivery)
{
    using Signature = ReplyDelivery::Signature;
    static const std::pair<std::string_view, Signature> kNames[] = {
        { "omit-echo", Signature::OmitEcho },
        { "wrong-echo", Signature::WrongEcho },
        { "flip-byte", Signature::FlipByte },
        { "tamper-body", Signature::TamperBody },
        { "none", Signature::None },
    };
    for (const auto& [name, kind] : kNames) {
        if (value.stringValue() == name) {
            delivery.signature = kind;
            return {};
        }
    }
    return ruleError("unknown \"signature\": " + value.stringValue());
}

platform::Expected<void> parseGzip(const platform::Value& value, ReplyDelivery& delivery)
{
    const std::string& mode = value.stringValue();
    if (mode == "force")
        delivery.gzip = ReplyDelivery::Gzip::Force;
    else if (mode == "corrupt")
        delivery.gzip = ReplyDelivery::Gzip::Corrupt;
    else if (mode == "bomb")
        delivery.gzip = ReplyDelivery::Gzip::Bomb;
    else
        return ruleError("unknown \"gzip\": " + mode);
    return {};
}

// Keys that have their own check report a specific error. Those whose type is tested in the branch
// condition fall through to the last else instead: {"delay": "2"} ends as "unknown action or wrong
// type: delay". Each key writes its own fields, so the order of different keys does not matter.
platform::Expected<void> parseEntry(const platform::Value::Entry& entry, RuleAction& action)
{
    const platform::Value& value = entry.value;
    ReplyDelivery& delivery = action.delivery;
    if (entry.key == "fault")
        return parseFault(value, action);
    if (entry.key == "login") {
        if (!value.isDictionary())
            return ruleError("\"login\" must be an object of login-answer fields");
        action.loginOverride = value;
    } else if (entry.key == "duplicate") {
        if (!value.isBool())
            return ruleError("\"duplicate\" must be true or false");
        action.duplicateRecords = value.boolValue();
    } else if (entry.key == "status") {
        if (!value.isInteger() || value.longLongValue() < 100 || value.longLongValue() > 599)
            return ruleError("\"status\" must be an HTTP status");
        action.status = value.intValue();
    } else if (entry.key == "body") {
        // A text is sent as it is; anything else as its JSON.
        action.body = value.isString() ? value.stringValue() : platform::toJSON(value);
    } else if (entry.key == "contentType" && value.isString()) {
        action.contentType = value.stringValue();
    } else if (entry.key == "drop") {
        if (value.stringValue() == "before-headers")
            delivery.drop = ReplyDelivery::Drop::BeforeHeaders;
        else if (value.stringValue() == "mid-body")
            delivery.drop = ReplyDelivery::Drop::MidBody;
        else
            return ruleError("\"drop\" is \"before-headers\" or \"mid-body\"");
    } else if (entry.key == "stall") {
        return parseStall(value, delivery);
    } else if (entry.key == "delay" && isNonNegativeNumber(value)) {
        delivery.delaySeconds = value.doubleValue();
    } else if (entry.key == "rate" && value.isInteger() && value.longLongValue() > 0) {
        // Zero is refused along with negative numbers, so a rate set by a rule is at least 1 byte
        // per second.
        delivery.bytesPerSecond = value.unsignedLongLongValue();
    } else if (entry.key == "gzip") {
        return parseGzip(value, delivery);
    } else if (entry.key == "inflatedBytes" && value.isInteger() && value.longLongValue() > 0) {
        delivery.bombInflatedBytes = value.unsignedLongLongValue();
    } else if (entry.key == "chunked" && value.isBool()) {
        delivery.chunked = value.boolValue();
    } else if (entry.key == "signature") {
        return parseSignature(value, delivery);
    } else if (entry.key == "headers" && value.isDictionary()) {
        for (const platform::Value::Entry& header : value.dictionaryEntries()) {
            if (!header.value.isString())
                return ruleError("header values must be texts: " + header.key);
            // Headers before a bad one are already appended when the error returns; this does no
            // harm because fromJSON then discards the whole action.
            delivery.extraHeaders.emplace_back(header.key, header.value.stringValue());
        }
    } else {
        return ruleError("unknown action or wrong type: " + entry.key);
    }
    return {};
}

} // namespace

// A fault wins over status, body and contentType, which are then ignored. Otherwise the missing
// half is filled in: {"status": 503} gives 503 with an empty body, {"body": "x"} gives 200 with
// "x". Ask replacesReply() first, since with none of the three set this still returns an empty
// 200.
ServerReply RuleAction::replacementReply() const
{
    if (fault)
        return ServerReply::fault(*fault);
    ServerReply reply;
    reply.status = status.value_or(200);
    reply.body = body.value_or(std::string());
    reply.contentType = contentType;
    return reply;
}

std::string ruleNameForPath(std::string_view path)
{
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    // The strict comparison keeps a bare ".signed" from becoming an empty name. One suffix at most
    // is removed: "//data/set.signed" becomes "data/set", but "a.signed.signed" becomes
    // "a.signed".
    if (path.size() > kRuleSignedSuffix.size() && path.ends_with(kRuleSignedSuffix))
        path.remove_suffix(kRuleSignedSuffix.size());
    return std::string(path);
}

platform::Expected<FaultRule> FaultRule::fromJSON(const platform::Value& rule)
{
    const platform::Value& match = rule["match"];
    const platform::Value& action = rule["action"];
    if (!match.isDictionary() || !match["path"].isString() || match["path"].stringValue().empty())
        return ruleError("a rule needs \"match\": {\"path\": text}");
    if (!action.isDictionary())
        return ruleError("a rule needs an \"action\" object");
    FaultRule parsed;
    parsed.path = ruleNameForPath(match["path"].stringValue());
    // Without a count the defaults stand and the rule applies once. A count of 3 gives remaining
    // 3; a count of 0 sets always. Negatives are refused before the unsigned conversion, which
    // would turn -1 into a huge count.
    if (const platform::Value* count = match.find("count")) {
        if (!count->isInteger() || count->longLongValue() < 0)
            return ruleError("\"count\" must be a whole number, 0 for always");
        parsed.remaining = count->unsignedLongLongValue();
        parsed.always = parsed.remaining == 0;
    }
    for (const platform::Value::Entry& entry : action.dictionaryEntries()) {
        if (platform::Expected<void> accepted = parseEntry(entry, parsed.action); !accepted)
            return accepted.error();
    }
    return parsed;
}

bool FaultRule::matches(std::string_view routeName) const
{
    return path == "*" || path == routeName;
}

platform::Value FaultRule::description() const
{
    return platform::Value::dictionary({
        { "id", identifier },
        { "path", path },
        { "remaining", always ? uint64_t(0) : remaining },
    });
}

} // namespace gameserver
