// Resource downloads under "/res/" from the content folder.

#include "GameServerFixture.h"
#include "support/TemporaryFolder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace gameserver_test;
namespace fs = std::filesystem;

namespace {

// Builds a small content folder, starts the server on it and checks what "/res/" hands out and
// what it refuses. ContentPack writes the files, optionsFor() points the server at them, and the
// fixture joins the two in that order. Ordinary downloads go through the HTTP client, while odd
// paths go through rawRequest(), which returns the reply as one string, status line included.
void writeFile(const fs::path& path, const std::string& bytes)
{
    // Folders that already exist are no error here, so files can share a parent.
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed and flushed at the end of this statement, so the file is
    // complete before the server can read it. Binary mode keeps line-end bytes as they are.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Eight rounds of 256 values make 2048 bytes. Zero, carriage return and line feed are among them,
// so a reply cut at a zero byte or with converted line ends would differ.
std::string everyByte()
{
    std::string bytes;
    for (int round = 0; round < 8; ++round)
        for (int value = 0; value < 256; ++value)
            bytes.push_back(char(value));
    return bytes;
}

// A content folder inside a private root, with a secret beside it.
struct ContentPack {
    ContentPack()
    {
        // The member root is declared further down but is built before this body runs, so the
        // folder is there to write into.
        fs::create_directories(root / "content");
        writeFile(root / "content" / "art" / "bytes.bin", everyByte());
        writeFile(root / "content" / "strings_EN.json.gz", "\x1f\x8b\x08\x00stored-gzip-bytes");
        writeFile(root / "secret.txt", "the secret");
        // The link's own path lies inside the content folder and holds no "..", so looking at the
        // text of the path is not enough to refuse it; the target has to be resolved.
        fs::create_symlink(root / "secret.txt", root / "content" / "link.txt");
    }
    testsupport::TemporaryFolder root { "quillvale-res-test" };
};

GameServerProcess::Options optionsFor(const ContentPack& pack)
{
    GameServerProcess::Options options;
    // The server gets the inner folder, not the root, which leaves secret.txt exactly one level
    // above what it may serve.
    options.contentFolder = (pack.root / "content").string();
    return options;
}

// The pack is a base listed first, so it exists before the server starts on it.
class GameServer_Resources : protected ContentPack, public GameServerFixture {
protected:
    // Bases are destroyed in reverse order, so the fixture goes first and the files outlive it.
    // Swapping the bases would hand optionsFor() a pack that is not built yet.
    GameServer_Resources()
        : GameServerFixture(optionsFor(*this))
    {
    }
};

// Sends the request line exactly as written, so that no client library can
// tidy the path first; the whole reply.
std::string rawRequest(int port, const std::string& target)
{
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        // An empty reply matches no status line, so a failed connection fails the caller's check
        // instead of passing for a refusal.
        return {};
    }
    // "Connection: close" asks the server to close after its reply, and that ends the reading loop
    // below. On a connection kept open, the loop would go on waiting after the last byte.
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[4096];
    ssize_t count;
    while ((count = ::recv(socket, buffer, sizeof buffer, 0)) > 0)
        reply.append(buffer, size_t(count));
    ::close(socket);
    return reply;
}

} // namespace

TEST_F(GameServer_Resources, FilesAreServedByteForByteWithTheirLength)
{
    httplib::Result result = client()->Get("/res/art/bytes.bin", { { "Accept-Encoding", "gzip" } });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, everyByte());
    EXPECT_EQ(headerOf(*result, "Content-Length"), std::to_string(everyByte().size()));
    // Accepting gzip changes nothing for resources: they are sent as stored, even at this size.
    EXPECT_FALSE(result->has_header("Content-Encoding"));

    // The server counts a reply's bytes once it has written the last of them, which can be
    // a moment after this client has read them all.
    const int64_t expected = int64_t(everyByte().size());
    int64_t counted = 0;
    // Stops as soon as the count is reached, or after ten seconds. A count that is too high also
    // ends the loop, and is then caught by the exact comparison after it.
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);;) {
        counted = control("GET", "stats")["bytesSentPerResource"]["art/bytes.bin"].longLongValue();
        if (counted >= expected || std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(counted, expected);
}

TEST_F(GameServer_Resources, StoredGzipFilesAreSentAsBytesWithoutContentEncoding)
{
    httplib::Result result = client()->Get("/res/strings_EN.json.gz", { { "Accept-Encoding", "gzip" } });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, std::string("\x1f\x8b\x08\x00stored-gzip-bytes"));
    // With a gzip Content-Encoding, a client could inflate the file on arrival and store something
    // other than the file it asked for.
    EXPECT_FALSE(result->has_header("Content-Encoding"));
    EXPECT_EQ(headerOf(*result, "Content-Type"), "application/octet-stream");
}

TEST_F(GameServer_Resources, PathsLeadingOutOfTheContentFolderAreRefused)
{
    // The same few escapes in several spellings: plain, percent-encoded, with a doubled slash that
    // could turn the rest into an absolute path, with backslashes, and through the link.
    // "/res/./art/bytes.bin" stays inside the folder and names a real file, but is refused too.
    const char* targets[] = {
        "/res/../secret.txt",
        "/res/%2e%2e/secret.txt",
        "/res/art/../../secret.txt",
        "/res//etc/passwd",
        "/res/%2fetc/passwd",
        "/res/art/..%2f..%2fsecret.txt",
        "/res/link.txt",
        "/res/./art/bytes.bin",
        "/res/art\\..\\..\\secret.txt",
    };
    for (const char* target : targets) {
        std::string reply = rawRequest(m_server.port(), target);
        // Either status will do; what counts is that no byte of the outside files appears in the
        // reply.
        EXPECT_TRUE(reply.starts_with("HTTP/1.1 400") || reply.starts_with("HTTP/1.1 404")) << target << "\n" << reply;
        EXPECT_EQ(reply.find("the secret"), std::string::npos) << target;
        EXPECT_EQ(reply.find("root:"), std::string::npos) << target;
    }
    // The server still serves good names afterwards.
    EXPECT_TRUE(rawRequest(m_server.port(), "/res/art/bytes.bin").starts_with("HTTP/1.1 200"));
}

TEST_F(GameServer_Resources, MissingFilesAndOtherMethodsAreRefused)
{
    httplib::Result missing = client()->Get("/res/art/none.png");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    // The file exists, so the 405 is about the method and not about a missing name.
    httplib::Result posted = client()->Post("/res/art/bytes.bin", "{}", "application/json");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 405);
}
