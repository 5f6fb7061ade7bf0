#pragma once

// A running quillvale-server per test, and the requests tests make of it:
// game requests with the application headers, signed ones (signed here with
// the development key, independently of the server's own code), and test
// control calls.

#include "GameServerProcess.h"

#include "base/core/Base64.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/crypto/Digest.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <optional>
#include <string>

namespace gameserver_test {

inline constexpr const char* kDevelopmentKey = "quillvale-dev-key-01";
inline constexpr const char* kSessionKey = "S3ss10nK3y";
inline constexpr const char* kMessageId = "3735928559";

inline std::string signatureFor(
    std::string_view key, std::string_view session, std::string_view messageId, std::string_view body)
{
    std::string message = std::string(session) + std::string(messageId) + std::string(body);
    platform::SHA1Digest mac = platform::hmacSHA1Digest(platform::bytesOf(key), platform::bytesOf(message));
    return "qvl1&" + NSData::encodeBase64(mac);
}

inline platform::Value parse(const std::string& text)
{
    platform::Expected<platform::Value> value = platform::parseJSON(text);
    return value ? *value : platform::Value();
}

class GameServerFixture : public ::testing::Test {
protected:
    explicit GameServerFixture(GameServerProcess::Options options = {})
        : m_server(std::move(options))
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_server.start()) << m_server.error();
        // Signed paths act for a session's user: the session the tests sign with.
        control("POST", "sessions", std::string(R"({"key": ")") + kSessionKey + R"(", "userId": 42})");
    }

    std::unique_ptr<httplib::Client> client() const
    {
        auto connection = std::make_unique<httplib::Client>("127.0.0.1", m_server.port());
        connection->set_connection_timeout(5);
        connection->set_read_timeout(10);
        connection->set_decompress(false); // tests look at the bytes as sent
        connection->set_keep_alive(true);
        // A request's header and body go out in two writes: without this, each waits
        // for the server's delayed acknowledgement of the first (40 ms on Linux).
        connection->set_tcp_nodelay(true);
        return connection;
    }

    static httplib::Headers gameHeaders()
    {
        return { { "X-Lorvex-App", "QVL" }, { "X-Lorvex-Version", "29" }, { "X-Lorvex-Build", "29" },
            { "X-Lorvex-ReleaseCode", "40" }, { "Accept", "application/json" } };
    }

    // The headers of a signed request; no "X-Lorvex-Session" when `session` is empty.
    // Without a message id each request takes the next one, as the client does (the
    // server refuses an id used before in the session); the first is kMessageId.
    httplib::Headers signedHeaders(const std::string& body, const std::string& session = kSessionKey,
        std::string messageId = {}, const std::string& key = kDevelopmentKey) const
    {
        if (messageId.empty())
            messageId = std::to_string(m_nextMessageId++);
        m_lastMessageId = messageId;
        httplib::Headers headers = gameHeaders();
        if (!session.empty())
            headers.emplace("X-Lorvex-Session", session);
        headers.emplace("X-Lorvex-SigMethod", "header");
        headers.emplace("X-Lorvex-SigResponseMethod", "header");
        headers.emplace("X-Lorvex-MessageId", messageId);
        headers.emplace("X-Lorvex-Signature", signatureFor(key, session, messageId, body));
        return headers;
    }
    // The message id of the last signedHeaders().
    const std::string& lastMessageId() const { return m_lastMessageId; }

    httplib::Result post(const std::string& path, const std::string& body, const httplib::Headers& headers) const
    {
        return client()->Post(path, headers, body, "application/json");
    }

    // A test control call; the parsed JSON reply.
    platform::Value control(const std::string& method, const std::string& path, const std::string& body = "{}") const
    {
        auto connection = client();
        // Only a hang ends here: a control reply may carry megabytes of stored records
        // (eight reports of 1 MiB take the sanitized server some 3 s to encode on an
        // idle core, over 10 s on two busy ones).
        connection->set_read_timeout(120);
        httplib::Result result = method == "GET" ? connection->Get("/__control/" + path)
            : method == "DELETE"                 ? connection->Delete("/__control/" + path)
                                                 : connection->Post("/__control/" + path, body, "application/json");
        EXPECT_TRUE(result) << "test control " << path << ": " << httplib::to_string(result.error());
        if (!result)
            return {};
        EXPECT_EQ(result->status, 200) << path << ": " << result->body;
        return parse(result->body);
    }

    void addRule(const std::string& rule) const { control("POST", "rules", rule); }

    GameServerProcess m_server;
    mutable uint64_t m_nextMessageId = std::stoull(kMessageId);
    mutable std::string m_lastMessageId;
};

inline std::string headerOf(const httplib::Response& response, const char* name)
{
    return response.get_header_value(name);
}

} // namespace gameserver_test
