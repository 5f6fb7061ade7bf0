// The local server under a hostile client: replayed requests, concurrent writers,
// flooded inboxes, oversized bodies, connection bursts, slow and pipelined
// requests, and numbers out of range on the command line.

#include "GameServerFixture.h"

#include "support/TemporaryFolder.h"

#include "gameserver/GameHttpServer.h"

#include "support/ShellCommand.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace gameserver_test;

namespace {

// A plain socket, for what an HTTP library would not send: pipelined requests,
// bodies announced but never sent, headers a byte at a time.
class RawConnection {
public:
    // From the given loopback address (another peer than 127.0.0.1, the default).
    explicit RawConnection(int port, const char* from = nullptr)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (from) {
            sockaddr_in source {};
            source.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &source.sin_addr);
            if (::bind(m_socket, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0)
                return;
        }
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(m_socket); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return m_connected; }

    bool send(const std::string& bytes)
    {
        return ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }

    // Sends from then on go through a small buffer (so that the server must read for
    // a long one to end) and give up after the time instead of hanging.
    void boundSends(int bufferBytes, int seconds)
    {
        ::setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
        timeval limit { seconds, 0 };
        ::setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }

    // Ends the sending side and reads on: true once the server ends the stream in
    // order, false on a reset, another error or when the time is up.
    bool finishAndAwaitOrderlyClose(int milliseconds)
    {
        ::shutdown(m_socket, SHUT_WR);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd entry { m_socket, POLLIN, 0 };
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            char buffer[65536];
            ssize_t count = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (count <= 0)
                return count == 0;
            m_received.append(buffer, size_t(count));
        }
        return false;
    }

    // Reads whatever arrives within the time; false once the server has closed.
    bool receive(int milliseconds)
    {
        pollfd entry { m_socket, POLLIN, 0 };
        if (::poll(&entry, 1, milliseconds) <= 0)
            return true;
        char buffer[65536];
        ssize_t count = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (count <= 0)
            return false;
        m_received.append(buffer, size_t(count));
        return true;
    }

    struct Reply {
        int status = 0;
        std::string headers;
        std::string body;
    };

    // The replies received whole so far, in order.
    std::vector<Reply> replies() const
    {
        std::vector<Reply> replies;
        size_t position = 0;
        for (;;) {
            size_t end = m_received.find("\r\n\r\n", position);
            if (end == std::string::npos)
                return replies;
            Reply reply;
            reply.headers = m_received.substr(position, end + 4 - position);
            reply.status = std::atoi(reply.headers.c_str() + 9);
            size_t length = 0;
            size_t lengthAt = reply.headers.find("Content-Length: ");
            if (lengthAt != std::string::npos)
                length = std::stoul(reply.headers.substr(lengthAt + 16));
            if (m_received.size() < end + 4 + length)
                return replies;
            reply.body = m_received.substr(end + 4, length);
            replies.push_back(reply);
            position = end + 4 + length;
        }
    }

    // Waits until `count` replies are whole, the server closes or the time is up.
    std::vector<Reply> awaitReplies(size_t count, int milliseconds)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (replies().size() < count && std::chrono::steady_clock::now() < deadline) {
            if (!receive(50))
                break;
        }
        return replies();
    }

private:
    int m_socket = -1;
    bool m_connected = false;
    std::string m_received;
};

std::string echoRequest(const std::string& body, const std::string& extraHeaders = {})
{
    return "POST /test/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Lorvex-App: QVL\r\nContent-Type: application/json\r\n"
        + extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class GameServer_Limits : public GameServerFixture {
protected:
    // The sample pack: its gifting tuning names the reward a gift may carry.
    GameServer_Limits()
        : GameServerFixture(GameServerProcess::Options { .sampleContent = true })
    {
    }

    // A signed request in the fixture's session; its status and parsed reply.
    platform::Value signedCall(
        const std::string& path, const std::string& body, int& status, const httplib::Headers& headers)
    {
        httplib::Result result = post("/" + path + ".signed", body, headers);
        EXPECT_TRUE(result);
        status = result ? result->status : 0;
        return result ? parse(result->body) : platform::Value();
    }
    platform::Value signedCall(const std::string& path, const std::string& body, int& status)
    {
        return signedCall(path, body, status, signedHeaders(body));
    }

    int64_t registerUser(const std::string& device)
    {
        std::string identity = platform::toJSON(platform::Value::dictionary(
            { { "id", device }, { "type", "CGU" }, { "app", "QVL" }, { "deviceType", "IOS" } }));
        httplib::Result result = post("/user/register", identity, gameHeaders());
        EXPECT_TRUE(result);
        return result ? parse(result->body)["userId"].longLongValue() : 0;
    }

    static std::string gift(int64_t toUserId, size_t count = 1)
    {
        platform::Value list = platform::Value::array();
        for (size_t i = 0; i < count; ++i)
            list.append(platform::Value::dictionary({ { "toUserId", toUserId }, { "toApp", "QVL" },
                { "messageType", "GrantFriendGift" }, { "body", R"({"als":"Pip","uid":42,"rwd":"reward_gift"})" } }));
        return platform::toJSON(platform::Value::dictionary({ { "message", list } }));
    }

    static std::string dataSet(const std::string& value, int64_t revision)
    {
        platform::Value entry = platform::Value::dictionary({ { "key", "qv.savegame.42" }, { "value", value },
            { "type", "QVSaveGame" }, { "revision", revision }, { "ownerType", "USER" }, { "ownerId", 42 } });
        platform::Value sub
            = platform::Value::dictionary({ { "data", platform::Value::array({ entry }) }, { "transaction", false } });
        return platform::toJSON(platform::Value::dictionary({ { "subRequest", platform::Value::array({ sub }) } }));
    }

    size_t storedMessages() { return control("GET", "messages")["messages"].size(); }
};

} // namespace

TEST_F(GameServer_Limits, ReplayedSignedRequestsAreRefused)
{
    int64_t friendId = registerUser("FRIEND");
    std::string send = gift(friendId);
    httplib::Headers captured = signedHeaders(send);
    int status = 0;
    signedCall("messaging/send", send, status, captured);
    EXPECT_EQ(status, 200);
    for (int replay = 0; replay < 4; ++replay) {
        platform::Value fault = signedCall("messaging/send", send, status, captured);
        EXPECT_EQ(status, 400);
        EXPECT_EQ(fault["errorCode"].stringValue(), "VALIDATION_ERROR");
    }
    EXPECT_EQ(storedMessages(), 1u) << "one gift, however often it was replayed";

    std::string write = dataSet(R"({"coins":1})", 0);
    httplib::Headers capturedWrite = signedHeaders(write);
    EXPECT_TRUE(signedCall("data/set", write, status, capturedWrite)["success"].boolValue());
    signedCall("data/set", write, status, capturedWrite);
    EXPECT_EQ(status, 400);

    // Ids may arrive out of order, once each, within the window below the highest;
    // the counter wraps at 2^32; each session has its own ids.
    struct Case {
        const char* name;
        std::string session;
        uint64_t messageId;
        int status;
    };
    control("POST", "sessions", R"({"key": "second-session", "userId": 43})");
    const uint64_t base = 4294967290u;
    const Case cases[] = {
        { "a new highest id", kSessionKey, base, 200 },
        { "an earlier id, late", kSessionKey, base - 3, 200 },
        { "that earlier id again", kSessionKey, base - 3, 400 },
        { "past 2^32, wrapped", kSessionKey, 1, 200 },
        { "the id before the wrap", kSessionKey, base, 400 },
        { "older than the window", kSessionKey, base - 2000, 400 },
        { "the same id in another session", "second-session", 1, 200 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        signedCall("util/checkTime", "{}", status, signedHeaders("{}", test.session, std::to_string(test.messageId)));
        EXPECT_EQ(status, test.status);
    }
}

TEST_F(GameServer_Limits, OfConcurrentWritersOnOneRevisionExactlyOneIsAcknowledged)
{
    constexpr int kWriters = 16;
    std::vector<std::string> bodies;
    std::vector<httplib::Headers> headers;
    for (int i = 0; i < kWriters; ++i) {
        bodies.push_back(dataSet("{\"writer\":" + std::to_string(i) + "}", 0));
        headers.push_back(signedHeaders(bodies.back()));
    }
    std::vector<platform::Value> replies(kWriters);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back([&, i] {
            httplib::Result result = client()->Post("/data/set.signed", headers[i], bodies[i], "application/json");
            if (result && result->status == 200)
                replies[i] = parse(result->body);
        });
    }
    for (std::thread& writer : writers)
        writer.join();

    int acknowledged = -1;
    for (int i = 0; i < kWriters; ++i) {
        ASSERT_TRUE(replies[i].isDictionary()) << "writer " << i;
        EXPECT_EQ(replies[i]["data"][0]["revision"].longLongValue(), 1) << "writer " << i;
        if (replies[i]["success"].boolValue()) {
            EXPECT_EQ(acknowledged, -1) << "writers " << acknowledged << " and " << i << " both acknowledged";
            acknowledged = i;
        }
    }
    ASSERT_NE(acknowledged, -1);
    platform::Value stored = control("GET", "datasets")["datasets"];
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["value"].stringValue(), "{\"writer\":" + std::to_string(acknowledged) + "}");
}

TEST_F(GameServer_Limits, GiftsAreCappedPerRequestAndPerRecipient)
{
    int64_t friendId = registerUser("FRIEND");
    int64_t otherFriendId = registerUser("OTHER-FRIEND");
    int status = 0;
    platform::Value fault = signedCall("messaging/send", gift(friendId, 11), status);
    EXPECT_EQ(status, 400) << "more than ten in one request";
    EXPECT_EQ(storedMessages(), 0u);

    signedCall("messaging/send", gift(friendId, 10), status);
    EXPECT_EQ(status, 200);
    signedCall("messaging/send", gift(friendId, 10), status);
    EXPECT_EQ(status, 200);
    fault = signedCall("messaging/send", gift(friendId), status);
    EXPECT_EQ(status, 400) << "the 21st gift to one player within the hour";
    EXPECT_NE(fault["message"].stringValue().find("per hour"), std::string::npos) << platform::toJSON(fault);
    signedCall("messaging/send", gift(otherFriendId), status);
    EXPECT_EQ(status, 200) << "another recipient has a cap of its own";

    // Deleting does not reopen the cap; the next hour does.
    control("POST", "clock", R"({"offsetSeconds": 3600})");
    signedCall("messaging/send", gift(friendId), status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(storedMessages(), 22u);
}

// Many accounts each within their own cap still reach one recipient only so often: what one
// player receives in all is bounded, and so is a gift's alias.
TEST_F(GameServer_Limits, AGiftFloodFromManyAccountsIsBoundedPerRecipient)
{
    const int64_t victim = registerUser("VICTIM");
    control("POST", "sessions", R"({"key": "victim-session", "userId": )" + std::to_string(victim) + "}");
    int sender = 0;
    // A new account's ten gifts in one request, with the given alias; the reply's status and fault.
    auto giftsFromANewAccount = [&](const std::string& alias, int& status) {
        const int64_t from = registerUser("FLOODER-" + std::to_string(++sender));
        const std::string session = "flooder-session-" + std::to_string(sender);
        control("POST", "sessions", R"({"key": ")" + session + R"(", "userId": )" + std::to_string(from) + "}");
        platform::Value list = platform::Value::array();
        const std::string body = platform::toJSON(
            platform::Value::dictionary({ { "als", alias }, { "uid", from }, { "rwd", "reward_gift" } }));
        for (int i = 0; i < 10; ++i)
            list.append(platform::Value::dictionary({ { "toUserId", victim }, { "toApp", "QVL" },
                { "messageType", "GrantFriendGift" }, { "body", body } }));
        const std::string request = platform::toJSON(platform::Value::dictionary({ { "message", list } }));
        return signedCall("messaging/send", request, status, signedHeaders(request, session));
    };
    auto waiting = [&] {
        std::vector<int64_t> ids;
        const platform::Value stored = control("GET", "messages");
        for (const platform::Value& message : stored["messages"].arrayItems())
            if (message["toUserId"].longLongValue() == victim && !message["deleted"].boolValue())
                ids.push_back(message["id"].longLongValue());
        return ids;
    };

    int status = 0;
    platform::Value fault = giftsFromANewAccount(std::string(65, 'a'), status);
    EXPECT_EQ(status, 400) << "an alias of 65 bytes";
    EXPECT_NE(fault["message"].stringValue().find("\"als\""), std::string::npos) << platform::toJSON(fault);

    // At most 100 wait unopened.
    for (int i = 0; i < 10; ++i) {
        giftsFromANewAccount("Pip", status);
        ASSERT_EQ(status, 200) << "gift request " << i;
    }
    fault = giftsFromANewAccount("Pip", status);
    EXPECT_EQ(status, 400);
    EXPECT_NE(fault["message"].stringValue().find("gifts waiting"), std::string::npos) << platform::toJSON(fault);
    std::vector<int64_t> opened = waiting();
    EXPECT_EQ(opened.size(), 100u);

    // Opened, they make room, up to 200 received in a day.
    platform::Value ids = platform::Value::array();
    for (int64_t id : opened)
        ids.append(id);
    const std::string deletion = platform::toJSON(platform::Value::dictionary({ { "messageId", ids } }));
    signedCall("messaging/delete", deletion, status, signedHeaders(deletion, "victim-session"));
    ASSERT_EQ(status, 200);
    for (int i = 0; i < 10; ++i) {
        giftsFromANewAccount("Pip", status);
        ASSERT_EQ(status, 200) << "gift request " << i << " after the first hundred were opened";
    }
    opened = waiting();
    ids = platform::Value::array();
    for (int64_t id : opened)
        ids.append(id);
    const std::string secondDeletion = platform::toJSON(platform::Value::dictionary({ { "messageId", ids } }));
    signedCall("messaging/delete", secondDeletion, status, signedHeaders(secondDeletion, "victim-session"));
    fault = giftsFromANewAccount("Pip", status);
    EXPECT_EQ(status, 400);
    EXPECT_NE(fault["message"].stringValue().find("today"), std::string::npos) << platform::toJSON(fault);

    // The next day the player receives again.
    control("POST", "clock", R"({"offsetSeconds": 86400})");
    giftsFromANewAccount("Pip", status);
    EXPECT_EQ(status, 200);
}

TEST_F(GameServer_Limits, RetrieveAnswersInPagesOldestFirstWithNothingLostOrRepeated)
{
    constexpr int kMessages = 250;
    control(
        "POST", "messages", R"({"toUserId": 42, "fromUserId": 0, "messageType": "Note", "body": "{}", "count": 250})");
    control("POST", "clock", R"({"offsetSeconds": 5})");

    std::vector<int64_t> received;
    platform::Value body = platform::Value::dictionary({ { "sinceTime", 0 } });
    int pages = 0;
    for (; pages < 10; ++pages) {
        int status = 0;
        platform::Value page = signedCall("messaging/retrieve", platform::toJSON(body), status);
        ASSERT_EQ(status, 200) << platform::toJSON(page);
        EXPECT_LE(page["message"].size(), 100u);
        for (const platform::Value& record : page["message"].arrayItems())
            received.push_back(record["id"].longLongValue());
        if (!page["more"].boolValue())
            break;
        body = platform::Value::dictionary({ { "sinceTime", page["serverTime"] }, { "afterId", received.back() } });
    }
    EXPECT_EQ(pages, 2) << "three pages";
    ASSERT_EQ(received.size(), size_t(kMessages));
    for (size_t i = 1; i < received.size(); ++i)
        EXPECT_LT(received[i - 1], received[i]) << "oldest first, each once";

    // A client that ignores "more" and polls from the page's time only gets
    // the page again: repeated, never lost.
    int status = 0;
    platform::Value first = signedCall("messaging/retrieve", R"({"sinceTime": 0})", status);
    platform::Value again = signedCall("messaging/retrieve",
        platform::toJSON(platform::Value::dictionary({ { "sinceTime", first["serverTime"] } })), status);
    EXPECT_EQ(again["message"][0]["id"].longLongValue(), received.front());

    signedCall("messaging/retrieve", R"({"sinceTime": 0, "afterId": "5000"})", status);
    EXPECT_EQ(status, 400) << "a cursor id is an integer";
}

TEST_F(GameServer_Limits, OversizedBodiesAreRefusedBeforeTheyAreRead)
{
    struct Case {
        const char* name;
        std::string head; // request line and headers, without Content-Length
        uint64_t announced;
        int status;
    };
    const std::string game = "Host: 127.0.0.1\r\nX-Lorvex-App: QVL\r\nContent-Type: application/json\r\n";
    const Case cases[] = {
        { "report above 1 MiB", "POST /util/report HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n",
            (1u << 20) + 1, 413 },
        { "game request above 16 MiB", "POST /test/echo HTTP/1.1\r\n" + game, (16u << 20) + 1, 400 },
        { "64 GiB announced", "POST /test/echo HTTP/1.1\r\n" + game, uint64_t(64) << 30, 400 },
        { "unknown path with a body", "POST /no/such/path HTTP/1.1\r\n" + game, 1u << 20, 404 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RawConnection connection(m_server.port());
        ASSERT_TRUE(connection.connected());
        // Only the first bytes of the body follow: the reply must not wait for the rest.
        ASSERT_TRUE(
            connection.send(test.head + "Content-Length: " + std::to_string(test.announced) + "\r\n\r\n{\"a\":"));
        std::vector<RawConnection::Reply> replies = connection.awaitReplies(1, 5000);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].status, test.status) << replies[0].body;
        EXPECT_NE(replies[0].headers.find("Connection: close"), std::string::npos) << replies[0].headers;
    }
}

// The peak resident memory of a process, in bytes (0 when it cannot be read).
uint64_t peakMemoryOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:"))
            return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

TEST_F(GameServer_Limits, AChunkedBodyIsCountedAsItArrivesAndRefusedAtTheLimit)
{
    const std::string game = "Host: 127.0.0.1\r\nX-Lorvex-App: QVL\r\nContent-Type: application/json\r\n";
    // Within the limit, in pieces: read whole, as if it had come with its length.
    {
        RawConnection connection(m_server.port());
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.send("POST /test/echo HTTP/1.1\r\n" + game + "Transfer-Encoding: chunked\r\n\r\n"
            + "4;note=x\r\n{\"a\"\r\n5\r\n:\"bc\"\r\n1\r\n}\r\n0\r\nX-Trailer: t\r\n\r\n"));
        std::vector<RawConnection::Reply> replies = connection.awaitReplies(1, 5000);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].status, 200) << replies[0].body;
        EXPECT_EQ(parse(replies[0].body)["echo"]["a"].stringValue(), "bc") << replies[0].body;
    }

    // 300 MiB to the unauthenticated login: refused once the limit is passed, without the
    // server ever holding it, however the encoding is spelled.
    for (const char* encoding :
        { "Transfer-Encoding: chunked", "Transfer-Encoding: Chunked", "transfer-encoding:  CHUNKED " }) {
        SCOPED_TRACE(encoding);
        const uint64_t before = peakMemoryOf(m_server.pid());
        ASSERT_GT(before, 0u);
        RawConnection connection(m_server.port());
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.send("POST /user/login HTTP/1.1\r\n" + game + encoding + "\r\n\r\n"));
        connection.boundSends(256 * 1024, 30);
        const std::string chunk = "100000\r\n" + std::string(1 << 20, ' ') + "\r\n";
        size_t sent = 0;
        while (sent < 300 && connection.send(chunk))
            ++sent;
        std::vector<RawConnection::Reply> replies = connection.awaitReplies(1, 10000);
        ASSERT_EQ(replies.size(), 1u) << sent << " MiB sent";
        EXPECT_EQ(parse(replies[0].body)["errorCode"].stringValue(), "VALIDATION_ERROR") << replies[0].body;
        EXPECT_NE(replies[0].body.find("too large"), std::string::npos) << replies[0].body;
        EXPECT_LT(peakMemoryOf(m_server.pid()) - before, uint64_t(64) << 20) << sent << " MiB sent";
    }
}

// A request with neither length nor encoding has no body: it is answered at once, not
// read to the connection's end. Nor does a request line or header without end pile up.
TEST_F(GameServer_Limits, NoBodyIsReadToTheConnectionsEndNorAHeaderWithoutEnd)
{
    const std::string head = "POST /test/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Lorvex-App: QVL\r\n"
                             "Content-Type: application/json\r\n";
    {
        RawConnection connection(m_server.port());
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.send(head + "\r\n"));
        std::vector<RawConnection::Reply> replies = connection.awaitReplies(1, 3000);
        ASSERT_EQ(replies.size(), 1u) << "the reply waited for the connection's end";
        EXPECT_EQ(replies[0].status, 400) << replies[0].body;
    }
    {
        // Another coding than chunked alone leaves the length unknown: refused, then closed.
        RawConnection connection(m_server.port());
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.send(head + "Transfer-Encoding: gzip, chunked\r\n\r\n"));
        std::vector<RawConnection::Reply> replies = connection.awaitReplies(1, 3000);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].status, 400) << replies[0].body;
        EXPECT_NE(replies[0].headers.find("Connection: close"), std::string::npos) << replies[0].headers;
    }

    // 300 MiB after a login without length, and 300 MiB of one header line: the server
    // holds neither and ends the connection.
    const std::string login = "POST /user/login HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Lorvex-App: QVL\r\n";
    for (const std::string& start : { login + "\r\n", login + "X-Long: " }) {
        const uint64_t before = peakMemoryOf(m_server.pid());
        ASSERT_GT(before, 0u);
        RawConnection connection(m_server.port());
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.send(start));
        connection.boundSends(256 * 1024, 30);
        const std::string mebibyte(1 << 20, 'x');
        size_t sent = 0;
        while (sent < 300 && connection.send(mebibyte))
            ++sent;
        EXPECT_LT(sent, 300u) << "the server read on";
        EXPECT_LT(peakMemoryOf(m_server.pid()) - before, uint64_t(64) << 20) << sent << " MiB sent";
    }
}

// An HTTP library writes the body on while the refusal is under way, and reads it
// only later: the rest of the body is still taken, and the connection ends in order
// after the reply instead of in a reset that would fail the client's writing.
TEST_F(GameServer_Limits, AClientStillSendingARefusedBodyIsNotCutOff)
{
    constexpr size_t kLength = size_t(4) << 20;
    RawConnection connection(m_server.port());
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.send("POST /util/report HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
                                "Content-Length: "
        + std::to_string(kLength) + "\r\n\r\n"));
    std::vector<RawConnection::Reply> replies = connection.awaitReplies(1, 30000);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, 413);

    connection.boundSends(64 * 1024, 30);
    EXPECT_TRUE(connection.send(std::string(kLength, 'x'))) << "the rest of the body was refused: " << errno;
    EXPECT_TRUE(connection.finishAndAwaitOrderlyClose(30000));
}

TEST_F(GameServer_Limits, TwoHundredSimultaneousConnectionsAreAllAnsweredByACappedPool)
{
    constexpr size_t kConnections = 200;
    std::vector<std::unique_ptr<RawConnection>> connections;
    for (size_t i = 0; i < kConnections; ++i) {
        connections.push_back(std::make_unique<RawConnection>(m_server.port()));
        ASSERT_TRUE(connections.back()->connected()) << i;
    }
    for (size_t i = 0; i < kConnections; ++i)
        ASSERT_TRUE(connections[i]->send(echoRequest("{\"n\":" + std::to_string(i) + "}")));

    // The threads while the burst is served.
    ASSERT_EQ(connections[0]->awaitReplies(1, 30000).size(), 1u);
    std::ifstream status("/proc/" + std::to_string(m_server.pid()) + "/status");
    std::string line;
    int threads = 0;
    while (std::getline(status, line)) {
        if (line.starts_with("Threads:"))
            threads = std::atoi(line.c_str() + 8);
    }
    EXPECT_GT(threads, 0);
    EXPECT_LE(threads, 64 + 8) << "connection threads are capped";

    // One deadline for the whole burst: a pool that serves it one connection at a time
    // fails here instead of waiting half a minute per connection.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (size_t i = 0; i < kConnections; ++i) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        std::vector<RawConnection::Reply> replies
            = connections[i]->awaitReplies(1, int(std::max<int64_t>(left.count(), 1)));
        ASSERT_EQ(replies.size(), 1u) << "connection " << i;
        EXPECT_EQ(replies[0].status, 200);
        EXPECT_EQ(parse(replies[0].body)["echo"]["n"].longLongValue(), int64_t(i));
    }
}

// The server letting slow header senders take as long as they like, so that a flooding
// peer's threads and waiting places stay taken for the whole test.
class GameServer_SlowPeer : public GameServerFixture {
protected:
    GameServer_SlowPeer()
        : GameServerFixture(patient())
    {
    }

    static GameServerProcess::Options patient()
    {
        GameServerProcess::Options options;
        options.extraArguments = { "--header-seconds", "3600", "--header-grace-seconds", "3600" };
        return options;
    }
};

TEST_F(GameServer_SlowPeer, FourHundredSlowHeaderSendersDoNotKeepOthersWaiting)
{
    // 400 connections from one peer sending their headers a byte at a time.
    constexpr size_t kSlow = 400;
    constexpr size_t kHeld
        = gameserver::GameHttpServer::kMaxThreadsPerPeer + gameserver::GameHttpServer::kMaxWaitingPerPeer;
    static_assert(kSlow > kHeld);
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (size_t i = 0; i < kSlow; ++i) {
        slow.push_back(std::make_unique<RawConnection>(m_server.port(), "127.0.0.2"));
        ASSERT_TRUE(slow.back()->connected()) << i;
        slow.back()->send("POST /test/echo HTTP/1.1\r\n");
    }
    // A byte now and then keeps them within the server's read time-out.
    std::atomic<bool> done = false;
    std::thread trickle([&] {
        const std::string header = "X-Padding: " + std::string(4000, 'x') + "\r\n";
        for (size_t at = 0; at < header.size() && !done; ++at) {
            for (const std::unique_ptr<RawConnection>& connection : slow)
                connection->send(header.substr(at, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    // The peer's share of threads and waiting places is taken; the connections beyond
    // it are closed unanswered, and no other (the server waits an hour for headers).
    std::vector<bool> closed(kSlow, false);
    size_t closedCount = 0;
    auto give = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (closedCount < kSlow - kHeld && std::chrono::steady_clock::now() < give) {
        for (size_t i = 0; i < kSlow; ++i) {
            if (!closed[i] && !slow[i]->receive(0)) {
                closed[i] = true;
                ++closedCount;
                EXPECT_TRUE(slow[i]->replies().empty()) << i;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(closedCount, kSlow - kHeld);

    // Another peer finds threads of its own while every slow connection is still held.
    RawConnection prompt(m_server.port(), "127.0.0.1");
    ASSERT_TRUE(prompt.send(echoRequest(R"({"n":1})")));
    std::vector<RawConnection::Reply> replies = prompt.awaitReplies(1, 30000);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, 200);

    // The flooding peer is still past its bound: a further connection is closed unanswered.
    RawConnection more(m_server.port(), "127.0.0.2");
    more.send(echoRequest(R"({"n":2})"));
    bool open = true;
    auto start = std::chrono::steady_clock::now();
    while (open && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
        open = more.receive(100);
    EXPECT_FALSE(open) << "a connection past the peer's bound waits instead of closing";
    EXPECT_TRUE(more.replies().empty());

    // And the held ones were neither answered nor cut off meanwhile.
    size_t stillOpen = 0;
    for (size_t i = 0; i < kSlow; ++i) {
        if (!closed[i] && slow[i]->receive(0) && slow[i]->replies().empty())
            ++stillOpen;
    }
    EXPECT_EQ(stillOpen, kHeld);
    done = true;
    trickle.join();
}

TEST_F(GameServer_Limits, PipelinedRequestsAreAnsweredInOrder)
{
    RawConnection connection(m_server.port());
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.send(echoRequest(R"({"n":1})") + echoRequest(R"({"n":2})") + echoRequest(R"({"n":3})")));
    std::vector<RawConnection::Reply> replies = connection.awaitReplies(3, 5000);
    ASSERT_EQ(replies.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(replies[i].status, 200);
        EXPECT_EQ(parse(replies[i].body)["echo"]["n"].longLongValue(), i + 1);
    }

    // "Connection: close" on the second: answered, then closed; the third is not read.
    RawConnection closing(m_server.port());
    ASSERT_TRUE(closing.send(
        echoRequest(R"({"n":1})") + echoRequest(R"({"n":2})", "Connection: close\r\n") + echoRequest(R"({"n":3})")));
    replies = closing.awaitReplies(3, 5000);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_NE(replies[1].headers.find("Connection: close"), std::string::npos);
}

// The server with one second for a request's headers instead of ten.
class GameServer_HeaderDeadline : public GameServerFixture {
protected:
    GameServer_HeaderDeadline()
        : GameServerFixture(shortDeadline())
    {
    }

    static GameServerProcess::Options shortDeadline()
    {
        GameServerProcess::Options options;
        options.extraArguments = { "--header-seconds", "1" };
        return options;
    }
};

TEST_F(GameServer_HeaderDeadline, AClientTooSlowWithItsHeadersIsCutOff)
{
    RawConnection slow(m_server.port());
    ASSERT_TRUE(slow.send("POST /test/echo HTTP/1.1\r\n"));
    // A header byte every tenth of a second would take thirteen seconds; the server gives one.
    const std::string header = "X-Padding: " + std::string(120, 'x') + "\r\n";
    bool cutOff = false;
    size_t sent = 0;
    for (; sent < header.size() && !cutOff; ++sent) {
        cutOff = !slow.send(header.substr(sent, 1)) || !slow.receive(100);
    }
    EXPECT_TRUE(cutOff) << "the connection was still open after thirteen seconds of headers";
    EXPECT_GE(sent, 5u) << "cut off before its deadline";

    // A client that sends its headers in time is answered on the same server.
    RawConnection prompt(m_server.port());
    ASSERT_TRUE(prompt.send(echoRequest(R"({"n":1})")));
    std::vector<RawConnection::Reply> replies = prompt.awaitReplies(1, 5000);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, 200);
}

TEST_F(GameServer_Limits, CountersAndReportsStayBounded)
{
    // Every unknown path counted on its own would grow without end.
    auto connection = client();
    for (int i = 0; i < 1100; ++i)
        connection->Post("/unknown/" + std::to_string(i), gameHeaders(), "{}", "application/json");
    platform::Value perPath = control("GET", "stats")["requestsPerPath"];
    EXPECT_LE(perPath.size(), 1001u);
    EXPECT_GE(perPath["(other paths)"].longLongValue(), 99);

    // 12 reports of 1 MiB: the newest 8 MiB are kept.
    for (int i = 0; i < 12; ++i) {
        std::string body(1u << 20, char('A' + i));
        httplib::Result result = connection->Post("/util/report", body, "text/plain");
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200);
    }
    platform::Value reports = control("GET", "reports")["reports"];
    ASSERT_EQ(reports.size(), 8u);
    EXPECT_EQ(reports[7]["body"].stringValue()[0], 'A' + 11) << "the newest is kept";
    EXPECT_EQ(reports[0]["body"].stringValue()[0], 'A' + 4) << "the oldest went first";
}

TEST_F(GameServer_Limits, AValueRefusedForItsDepthSaysSo)
{
    std::string deep = std::string(5000, '[') + std::string(5000, ']');
    int status = 0;
    platform::Value fault = signedCall("data/set", dataSet(deep, 0), status);
    EXPECT_EQ(status, 400);
    std::string message = fault["message"].stringValue();
    EXPECT_NE(message.find("deep"), std::string::npos) << message;
    EXPECT_EQ(message.find("MiB"), std::string::npos) << message;
}

// A login of 2.5 MB whose object has 150,000 distinct keys, from anyone: its keys were
// each compared with all those before them (over a minute and a half of the server's
// time, past this client's 10 s wait); now it is answered like any other login.
TEST_F(GameServer_Limits, ALoginWithAHundredAndFiftyThousandKeysIsAnsweredAtOnce)
{
    std::string body = R"({"id":"DEVICE-MANY","type":"CGU","app":"QVL")";
    for (int i = 0; i < 150000; ++i)
        body += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
    body += "}";
    ASSERT_GT(body.size(), size_t(2) << 20);
    httplib::Result result = post("/user/login", body, gameHeaders());
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 404) << result->body;
    EXPECT_EQ(parse(result->body)["errorCode"].stringValue(), "UNKNOWN_USER") << result->body;
}

TEST(GameServer_Log, ALogFileIsBoundedToTwoFilesOfItsSize)
{
    testsupport::TemporaryFolder folder("server-log");
    const std::string log = (folder.path() / "server.log").string();
    constexpr uint64_t kLimit = 4096;
    GameServerProcess server(GameServerProcess::Options {
        .extraArguments = { "--log-file", log, "--log-max-bytes", std::to_string(kLimit) } });
    ASSERT_TRUE(server.start()) << server.error();
    httplib::Client client("127.0.0.1", server.port());
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(client.Get("/res/no-such-file-" + std::to_string(i)));
    const std::string newest = "no-such-file-199";
    ASSERT_TRUE(server.stop());
    // Both files within the limit and one line; nothing else kept.
    for (const std::string& path : { log, log + ".1" })
        EXPECT_LE(std::filesystem::file_size(path), kLimit + 200) << path;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
    std::ifstream current(log);
    std::string text((std::istreambuf_iterator<char>(current)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(newest), std::string::npos) << "the newest lines are in the file itself";
}

TEST(GameServer_CommandLine, HelpVersionUsageErrorsAndFailures)
{
    using testsupport::runShellCommand;
    using testsupport::shellQuoted;
    const std::string server = shellQuoted(GameServerProcess::defaultBinary());
    struct Case {
        const char* name;
        std::string arguments;
        int exitStatus;
        const char* inStandardOutput; // "" when it must be empty
        const char* firstErrorLine; // what the first line of standard error holds; "" when empty
    };
    const Case cases[] = {
        { "help", "--help", 0, "--session-hours", "" },
        { "version", "--version", 0, "quillvale-server ", "" },
        { "unknown option", "--colour", 2, "", "--colour" },
        { "port out of range", "--port 70000", 2, "", "--port" },
        { "port not a number", "--port eighty", 2, "", "--port" },
        { "session hours too large", "--session-hours 1e308", 2, "", "--session-hours" },
        { "session hours not a number", "--session-hours nan", 2, "", "--session-hours" },
        { "session hours zero", "--session-hours 0", 2, "", "--session-hours" },
        { "header seconds zero", "--header-seconds 0", 2, "", "--header-seconds" },
        { "header grace seconds zero", "--header-grace-seconds 0", 2, "", "--header-grace-seconds" },
        { "negative release code", "--min-release-code -1", 2, "", "--min-release-code" },
        { "missing content folder", "--content /nonexistent/quillvale", 1, "", "/nonexistent/quillvale" },
        { "unreadable key file", "--signing-key-file /nonexistent/key", 1, "", "/nonexistent/key" },
        { "unreadable receipt key", "--receipt-key /nonexistent/receipt.pem", 1, "", "/nonexistent/receipt.pem" },
        { "receipt key not a key", "--receipt-key /etc/passwd", 1, "", "not an Ed25519 public key" },
        { "log file in no folder", "--log-file /nonexistent/server.log", 1, "", "/nonexistent/server.log" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string errors = ::testing::TempDir() + "server-stderr-" + std::to_string(::getpid());
        int status = -1;
        std::string output
            = runShellCommand(server + " " + test.arguments + " 2>" + shellQuoted(errors) + " </dev/null", &status);
        std::ifstream errorFile(errors);
        std::string firstLine;
        std::getline(errorFile, firstLine);
        std::string rest((std::istreambuf_iterator<char>(errorFile)), std::istreambuf_iterator<char>());
        ::unlink(errors.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), test.exitStatus);
        if (*test.inStandardOutput)
            EXPECT_NE(output.find(test.inStandardOutput), std::string::npos) << output;
        else
            EXPECT_TRUE(output.empty()) << output;
        if (*test.firstErrorLine) {
            EXPECT_NE(firstLine.find(test.firstErrorLine), std::string::npos) << firstLine;
            // A usage error shows the usage line after its one line, not the whole help; a
            // failure shows neither.
            EXPECT_EQ(rest.find("Usage: quillvale-server") != std::string::npos, test.exitStatus == 2) << rest;
            EXPECT_EQ(rest.find("--session-hours"), std::string::npos) << rest;
        } else {
            EXPECT_TRUE(firstLine.empty()) << firstLine;
        }
    }
}

// A parent that ends before the server has even begun: the server is already handed to
// init when it starts, and must stop all the same.
TEST(GameServer_CommandLine, AServerWhoseParentEndedBeforeItStartedStops)
{
    using testsupport::runShellCommand;
    using testsupport::shellQuoted;
    const std::string server = shellQuoted(GameServerProcess::defaultBinary());
    // The inner shell becomes the server after its parent, the outer shell, has exited.
    const std::string inner = "sleep 0.3; exec " + server + " --port 0 --exit-with-parent >/dev/null 2>&1";
    int status = -1;
    std::string pidText = runShellCommand("sh -c " + shellQuoted(inner) + " & echo $!", &status);
    ASSERT_EQ(status, 0);
    const pid_t pid = pid_t(std::atoi(pidText.c_str()));
    ASSERT_GT(pid, 0);
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Ended, or a zombie its new parent has yet to reap.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        ended = text.empty() || text.find(") Z") != std::string::npos;
    }
    if (!ended)
        ::kill(pid, SIGKILL);
    EXPECT_TRUE(ended) << "the server outlived the process that started it";
}

TEST(GameServer_CommandLine, WithoutContentItServesTheSamplePack)
{
    GameServerProcess::Options options;
    options.sampleContent = true;
    GameServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();
    httplib::Client connection("127.0.0.1", server.port());
    httplib::Result definitions = connection.Get("/res/GameplayResources.json.gz");
    ASSERT_TRUE(definitions);
    EXPECT_EQ(definitions->status, 200);
    EXPECT_FALSE(definitions->body.empty());
}
