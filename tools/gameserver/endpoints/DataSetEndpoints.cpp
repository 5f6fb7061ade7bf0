/*
 * Reads and writes a user's save-game entries in the server store, limited to the one key that
 * belongs to the caller. Both endpoints require signed requests and test keys with
 * isOwnSaveGameKey() against the request's userId. Reading looks entries up one by one and leaves
 * out those that are absent or deleted. Writing first turns the whole request into groups, then
 * hands them to the store in a single call and returns the revisions it reports.
 */
#include "gameserver/endpoints/DataSetEndpoints.h"

#include "gameserver/ServerStore.h"

namespace gameserver {

namespace {

ServerReply invalidDataSet(std::string message)
{
    return ServerReply::fault(ServerFault::validationError(std::move(message)));
}

} // namespace

// User 42 owns exactly "qv.savegame.42". User 0 owns nothing, so "qv.savegame.0" is refused even
// for a request whose userId is 0.
bool isOwnSaveGameKey(const std::string& key, int64_t userId)
{
    return userId != 0 && key == "qv.savegame." + std::to_string(userId);
}

DataGetEndpoint::DataGetEndpoint(ServerStore& store)
    : GameEndpoint({ .signing = Traits::Signing::Signed })
    , m_store(&store)
{
}

ServerReply DataGetEndpoint::handle(const GameRequest& request)
{
    const platform::Value& keyValue = request.body["key"];
    std::vector<std::string> keys;
    // A single key and an array of keys are brought to one list, so the lookup below has one form
    // to handle. An empty array is accepted and answers with empty data.
    if (keyValue.isString()) {
        keys.push_back(keyValue.stringValue());
    } else if (keyValue.isArray()) {
        for (const platform::Value& key : keyValue.arrayItems()) {
            if (!key.isString())
                return invalidDataSet("keys are texts");
            keys.push_back(key.stringValue());
        }
    } else {
        return invalidDataSet("\"key\" must be a key or an array of keys");
    }
    platform::Value data = platform::Value::array();
    for (const std::string& key : keys) {
        // One foreign key refuses the whole call, even if earlier keys were already looked up;
        // nothing partial is returned.
        if (!isOwnSaveGameKey(key, request.userId))
            return invalidDataSet("a key that is not the caller's");
        std::optional<ServerStore::DataSetEntry> entry = m_store->dataSet(request.userId, key);
        // Left out without an error, so the reply can hold fewer entries than keys were asked for.
        // Clients have to match by "key", not by position.
        if (!entry || entry->deleted)
            continue;
        data.append(platform::Value::dictionary({
            { "key", entry->key },
            { "type", entry->type },
            { "value", entry->value },
            { "revision", entry->revision },
        }));
    }
    return ServerReply::json(platform::Value::dictionary({ { "data", data } }));
}

DataSetEndpoint::DataSetEndpoint(ServerStore& store)
    : GameEndpoint({ .signing = Traits::Signing::Signed })
    , m_store(&store)
{
}

ServerReply DataSetEndpoint::handle(const GameRequest& request)
{
    const platform::Value& subRequests = request.body["subRequest"];
    if (!subRequests.isArray() || subRequests.empty())
        return invalidDataSet("\"subRequest\" must be a non-empty array");
    // Every sub-request is checked before any is written: a refused call writes nothing.
    std::vector<ServerStore::DataSetGroup> groups;
    for (const platform::Value& subRequest : subRequests.arrayItems()) {
        const platform::Value& entries = subRequest["data"];
        if (!entries.isArray())
            return invalidDataSet("\"data\" must be an array of entries");
        // This reference points into the vector and stays valid because no group is added until
        // the inner loop is done.
        ServerStore::DataSetGroup& group = groups.emplace_back();
        group.transaction = subRequest["transaction"].boolValue();
        for (const platform::Value& entry : entries.arrayItems()) {
            const platform::Value& value = entry["value"];
            if (!entry["key"].isString() || !isOwnSaveGameKey(entry["key"].stringValue(), request.userId))
                return invalidDataSet("a key that is not the caller's");
            // The owner named in the entry must agree with the request's userId, in addition to
            // the key check above.
            if (entry["ownerType"].stringValue() != "USER" || !entry["ownerId"].isInteger()
                || entry["ownerId"].longLongValue() != request.userId)
                return invalidDataSet("entries are owned by the caller");
            if (!entry["revision"].isInteger() || !entry["type"].isString() || !value.isString())
                return invalidDataSet("an entry has a text \"value\", a text \"type\" and an integer \"revision\"");
            // Counts bytes, not characters, and a value of exactly kMaxValueBytes passes. It comes
            // before parsing, so oversized text is not parsed.
            if (value.stringValue().size() > kMaxValueBytes)
                return invalidDataSet("\"value\" is larger than 8 MiB");
            // Say what is wrong with it: too deep, broken, ...
            if (!value.stringValue().empty()) {
                // Parsing is a check and nothing more: the result is dropped and the client's
                // original text is what gets written.
                if (platform::Expected<platform::Value> parsed = platform::parseJSON(value.stringValue()); !parsed)
                    return invalidDataSet(
                        "\"value\" must be empty or JSON text: " + parsed.error().localizedDescription());
            }
            group.writes.push_back({ entry["key"].stringValue(), entry["type"].stringValue(), value.stringValue(),
                entry["revision"].longLongValue() });
        }
    }
    // A false `success` is not turned into a fault. It goes out in a normal reply together with
    // the revisions, so the client has to read the flag.
    auto [success, revisions] = m_store->writeDataSets(request.userId, groups);
    platform::Value data = platform::Value::array();
    for (const auto& [key, revision] : revisions)
        data.append(platform::Value::dictionary({ { "key", key }, { "revision", revision } }));
    return ServerReply::json(platform::Value::dictionary({ { "success", success }, { "data", data } }));
}

} // namespace gameserver
