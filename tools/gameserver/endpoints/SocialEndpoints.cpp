/*
 * Answers two signed requests: one maps a batch of external login ids to user ids, the other
 * attaches a further login to the caller's account. Both check the shape of the body first and
 * answer a validation fault for a malformed one, so the store is asked only about known login
 * types and ids of bounded length. A link that is well formed but not allowed is an ordinary JSON
 * reply with "success" false, not a fault.
 */
#include "gameserver/endpoints/SocialEndpoints.h"

#include "gameserver/ServerFlags.h"
#include "gameserver/ServerLog.h"
#include "gameserver/ServerStore.h"

namespace gameserver {

namespace {

constexpr size_t kMaxLoginIdBytes = 256;

ServerReply invalidSocial(std::string message)
{
    return ServerReply::fault(ServerFault::validationError(std::move(message)));
}

// The match is exact, so "fb" is turned down. A value that is not a string fails before its text
// is read.
bool isLoginType(const platform::Value& type)
{
    if (!type.isString())
        return false;
    for (const char* name : { "DEV", "CGU", "GCR", "FB" })
        if (type.stringValue() == name)
            return true;
    return false;
}

// The limit counts bytes: 128 letters of two bytes each in UTF-8 just fit.
bool isLoginId(const platform::Value& id)
{
    return id.isString() && !id.stringValue().empty() && id.stringValue().size() <= kMaxLoginIdBytes;
}

// For requests that are well formed but may not be carried out; malformed ones go through
// invalidSocial.
ServerReply linkRefused(const std::string& error)
{
    return ServerReply::json(platform::Value::dictionary({ { "success", false }, { "error", error } }));
}

} // namespace

// The register and login checks call this too, so linking and registering demand a proof for the
// same types.
bool needsIdentityProof(const std::string& loginType)
{
    return loginType == "GCR";
}

GetUserIdsEndpoint::GetUserIdsEndpoint(ServerStore& store)
    : GameEndpoint({ .signing = Traits::Signing::Signed })
    , m_store(&store)
{
}

ServerReply GetUserIdsEndpoint::handle(const GameRequest& request)
{
    const platform::Value& type = request.body["type"];
    if (!isLoginType(type))
        return invalidSocial("\"type\" must be DEV, CGU, GCR or FB");
    const platform::Value& ids = request.body["externalIds"];
    if (!ids.isArray())
        return invalidSocial("\"externalIds\" must be an array of login ids");
    // Tested before any id is copied, so an oversized batch costs no work per id; exactly 500
    // still passes.
    if (ids.size() > kMaxExternalIds)
        return invalidSocial("at most 500 \"externalIds\" at a time");
    std::vector<std::string> loginIds;
    // One bad id refuses the whole batch, before the store is asked anything.
    for (const platform::Value& id : ids.arrayItems()) {
        if (!isLoginId(id))
            return invalidSocial("each of \"externalIds\" must be a text of 1 to 256 characters");
        loginIds.push_back(id.stringValue());
    }
    // Starts as an empty array, so the reply carries "idMappings" even when no login is known.
    platform::Value mappings = platform::Value::array();
    for (const auto& [externalId, userId] : m_store->usersForLogins(type.stringValue(), loginIds))
        mappings.append(platform::Value::dictionary({ { "userId", userId }, { "externalId", externalId } }));
    return ServerReply::json(platform::Value::dictionary({ { "idMappings", mappings } }));
}

LinkLoginsEndpoint::LinkLoginsEndpoint(ServerStore& store, const ServerFlags& flags)
    : GameEndpoint({ .signing = Traits::Signing::Signed })
    , m_store(&store)
    , m_flags(flags)
{
}

ServerReply LinkLoginsEndpoint::handle(const GameRequest& request)
{
    const platform::Value& body = request.body;
    if (!isLoginType(body["additionalType"]) || !isLoginType(body["currentType"]))
        return invalidSocial("\"additionalType\" and \"currentType\" must be DEV, CGU, GCR or FB");
    if (!isLoginId(body["additionalId"]) || !isLoginId(body["currentId"]))
        return invalidSocial("\"additionalId\" and \"currentId\" must be texts of 1 to 256 characters");
    // The current login must be the caller's own, and an identity-service login proven:
    // anyone can name another player's id, and whoever links it first would get that
    // player's friends' gifts.
    if (!m_store->userHasLogin(request.userId, body["currentType"].stringValue(), body["currentId"].stringValue()))
        return linkRefused("the current login is not this account's");
    // The identity found in the proof must equal the id being linked, so a good proof of some
    // other id is refused as well. Types that need no proof skip the lookup.
    if (needsIdentityProof(body["additionalType"].stringValue())
        && m_flags.provenIdentity(body["additionalProof"]) != body["additionalId"].stringValue())
        return linkRefused(body["additionalId"].stringValue() + " is not proven to be the caller's");
    // The result has two layers: an error means the store failed, while a value of false means
    // another account holds the login.
    platform::Expected<bool> linked
        = m_store->linkLogin(request.userId, body["additionalType"].stringValue(), body["additionalId"].stringValue());
    if (!linked) {
        ServerLog::shared().error("store: %@", linked.error().localizedDescription());
        return ServerReply::fault(ServerFault::unknownError("the store failed"));
    }
    if (!*linked)
        return linkRefused(body["additionalId"].stringValue() + " is linked to another account");
    return ServerReply::json(platform::Value::dictionary({ { "success", true } }));
}

} // namespace gameserver
