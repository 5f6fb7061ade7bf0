/*
 * Hands requests straight to the endpoint's handle(), with no HTTP in between, and reads back
 * through events() what was stored. The cases cover a database file opened again, bodies that are
 * refused, and a limit on the number of events kept.
 */
#include "gameserver/endpoints/AnalyticsEndpoint.h"

#include "gameserver/ServerFlags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace gameserver {
namespace {

ServerReply post(AnalyticsEndpoint& endpoint, const std::string& json)
{
    // Static because the request takes the address of the list.
    static const HeaderList noHeaders;
    GameRequest request;
    request.routeName = "util/analytics";
    request.headers = &noHeaders;
    request.rawBody = json;
    platform::Expected<platform::Value> body = platform::parseJSON(json);
    // Text that does not parse leaves a default Value here, while rawBody still holds the text.
    request.body = body ? *body : platform::Value();
    return endpoint.handle(request);
}

TEST(GameServer_Analytics, BatchesAreStoredEventByEventAndKeptInTheDatabaseFile)
{
    std::string path = std::filesystem::temp_directory_path() / ("qv-analytics-" + std::to_string(::getpid()) + ".db");
    ServerFlags flags;
    {
        // The inner scope destroys this endpoint before the second one opens the same file, so the
        // events read later must come from the file.
        AnalyticsEndpoint endpoint(path, flags);
        ServerReply reply = post(endpoint, R"({"event": [{"cat": "Session", "act": "Start", "seq": 1},
                                                       {"cat": "Session", "act": "Start", "seq": 2}]})");
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, "{}");
    }
    AnalyticsEndpoint reopened(path, flags);
    platform::Value stored = reopened.events(10);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1]["event"]["seq"], platform::Value(2));
    std::filesystem::remove(path);
}

TEST(GameServer_Analytics, BodiesThatAreNotBatchesOfEventObjectsAreRefusedAndStoreNothing)
{
    ServerFlags flags;
    AnalyticsEndpoint endpoint("", flags);
    // The last body starts with a valid event, so it also shows that a batch is refused whole.
    for (const char* body :
        { R"({})", R"({"event": {"cat": "A"}})", R"({"event": [1, 2]})", R"({"event": [{"cat": "A"}, "text"]})" }) {
        ServerReply reply = post(endpoint, body);
        EXPECT_EQ(reply.status, 400) << body;
        EXPECT_NE(reply.body.find("VALIDATION_ERROR"), std::string::npos) << body;
    }
    EXPECT_EQ(endpoint.events(10).size(), 0u);
}

TEST(GameServer_Analytics, OnlyTheNewestEventsAreKept)
{
    ServerFlags flags;
    AnalyticsEndpoint endpoint("", flags, 10);
    for (int batch = 0; batch < 4; ++batch) {
        platform::Value events = platform::Value::array();
        for (int i = 0; i < 4; ++i)
            events.append(platform::Value::dictionary({ { "seq", batch * 4 + i } }));
        ASSERT_EQ(post(endpoint, platform::toJSON(platform::Value::dictionary({ { "event", events } }))).status, 200);
    }
    platform::Value stored = endpoint.events(100);
    ASSERT_EQ(stored.size(), 10u);
    // Events 0 to 15 went in with a limit of 10, so 0 to 5 are gone and the oldest left, listed
    // first, is 6.
    EXPECT_EQ(stored[0]["event"]["seq"], platform::Value(6));
    EXPECT_EQ(stored[9]["event"]["seq"], platform::Value(15));
}

} // namespace
} // namespace gameserver
